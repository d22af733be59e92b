#pragma once

#include "toolkit/Controls.h"

#include <functional>
#include <optional>

namespace tk {

// How every binding draws a label: the whole area in the label's colour, the text on
// one line, centred across the width, at the top, in a font narrowed when the text
// would not fit otherwise. The bindings make only the system calls.

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// The fixed colour of color; nothing for clBtnFace, the system's neutral face colour.
std::optional<Rgb> fixedColor(TColor color);

inline constexpr int kNormalStretch = 100;    // per cent of the font's normal width
inline constexpr int kNarrowestStretch = 50;

// The stretch to draw a text at in a box width pixels wide, given the text's width
// at a stretch. A substitute for a missing family is often wider than the font the
// box was measured for; a narrower cut keeps the text whole inside the box. When not
// even the narrowest cut fits, the narrowest it is.
int fittingStretch(int width, const std::function<int(int stretch)>& textWidthAt);

}  // namespace tk
