#include "toolkit/LabelLook.h"

#include <algorithm>

namespace tk {

std::optional<Rgb> fixedColor(TColor color)
{
    switch (color) {
    case clLime:
        return Rgb{0, 255, 0};
    case clRed:
        return Rgb{255, 0, 0};
    case clBtnFace:
        break;
    }
    return std::nullopt;
}

int fittingStretch(int width, const std::function<int(int stretch)>& textWidthAt)
{
    const int normalWidth = textWidthAt(kNormalStretch);
    if (normalWidth <= width)
        return kNormalStretch;
    // Start at the proportional guess; a font's width does not scale exactly with it.
    int stretch = std::max(kNarrowestStretch, kNormalStretch * width / normalWidth);
    for (; stretch > kNarrowestStretch; --stretch) {
        if (textWidthAt(stretch) <= width)
            break;
    }
    return stretch;
}

}  // namespace tk
