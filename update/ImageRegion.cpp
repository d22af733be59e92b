/*
 * Works out where programming stops; an image of only 0xFF bytes gives 0.
 */
#include "update/ImageRegion.h"

namespace zenvar {

std::int32_t regionEnd(const std::uint8_t* image, std::int32_t imageEnd)
{
    std::int32_t end = imageEnd;
    while (end > 0 && image[end - 1] == 0xFF)
        --end;
    constexpr std::int32_t kRounding = 1024;
    // 5,000 leaves 904, so 120 is added to reach 5,120.
    if (end % kRounding != 0)
        end += kRounding - end % kRounding;
    return end;
}

}  // namespace zenvar
