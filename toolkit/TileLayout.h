#pragma once

#include "toolkit/Controls.h"
#include "toolkit/LabelLook.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace tk {

// Where a tile's parts go, from its size alone, so that both bindings draw it alike
// and its text grows with it: each line's band and the pixel height of its font,
// taken from the band's height and held back by the tile's width, so that a line of
// about a dozen characters fits across.
struct TextBand {
    Bounds bounds;  // inside the tile
    int pixelHeight;
};

struct TileParts {
    int frame;  // the width of the frame around the tile
    TextBand heading;
    TextBand state;
    TextBand detail;
    Bounds bar;
};

TileParts tileParts(int width, int height);

// count tiles in area, spacing between them: row by row, in as many columns as
// give their three lines the largest fonts together. Nothing for none.
std::vector<Bounds> arrangeTiles(std::size_t count, Bounds area, int spacing);

// One line drawn centred in width: a lead of leadWidth (a symbol and its space, or
// nothing), then words narrowed as a label's text is (fittingStretch) to the room
// the lead leaves; words wider than that even at the narrowest stretch are cut
// there, with an ellipsis.
struct FittedLine {
    int stretch;
    int left;       // where the lead starts
    int wordsRoom;  // the most the words may take
};
FittedLine fitLine(int width, int leadWidth, const std::function<int(int stretch)>& wordsWidthAt);

}  // namespace tk
