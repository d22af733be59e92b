#include "update/ImageRegion.h"

#include <cmath>

std::int32_t regionEnd(const std::uint8_t* image, std::int32_t imageEnd)
{
    std::int32_t end = imageEnd;
    while (end > 0 && image[end - 1] == 0xFF)
        --end;
    constexpr std::int32_t kRounding = 1024;
    if (end % kRounding != 0)
        end += kRounding - end % kRounding;
    return end;
}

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
