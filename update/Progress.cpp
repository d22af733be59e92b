#include "update/Progress.h"

#include <cmath>

namespace zenvar {

int progressPercent(std::int32_t bytesSent, std::int32_t regionLength)
{
    // An image that is 0xFF from the region's start still sends its first block;
    // that block is all there is, so it shows as done.
    if (regionLength <= 0)
        return 100;
    // std::nearbyint rounds halves to even under the default rounding mode.
    return int(std::nearbyint(double(bytesSent * 100) / double(regionLength)));
}

std::string progressText(int percent, int controller)
{
    return std::to_string(percent) + "% of MCU " + std::to_string(controller);
}

}  // namespace zenvar
