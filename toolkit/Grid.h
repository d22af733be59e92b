#pragma once

#include "toolkit/Controls.h"

#include <vector>

namespace tk {

// A column's or a row's claim on a grid's room: a fixed number of pixels, or a
// weight, its share of what the fixed ones leave.
struct Track {
    int pixels = 0;
    int weight = 0;
};
inline Track fixed(int pixels) { return {pixels, 0}; }
inline Track weighted(int weight = 1) { return {0, weight}; }

// The lengths of tracks laid side by side along length with spacing between
// neighbours: the fixed ones as they are, the weighted ones sharing the rest by
// their weights, rounded so that together they fill it exactly. With no room left,
// a weighted track is 0 long.
std::vector<int> trackLengths(const std::vector<Track>& tracks, int length, int spacing);

// Columns and rows over an area, a margin around them and spacing between them,
// which a layout that follows the window fits to the client area on every resize
// and places its controls in, a cell or a block of cells each.
class Grid {
public:
    Grid(std::vector<Track> columns, std::vector<Track> rows, int margin = 0, int spacing = 0);

    void fit(Bounds area);
    // The cells from (column, row) over columnSpan columns and rowSpan rows, with
    // the spacing between them. Raises std::out_of_range for a cell not in the grid.
    Bounds cell(int column, int row, int columnSpan = 1, int rowSpan = 1) const;

private:
    struct Span {
        int start;
        int length;
    };
    static std::vector<Span> lay(const std::vector<Track>& tracks, int start, int length, int spacing);
    static Span join(const std::vector<Span>& spans, int first, int count);

    std::vector<Track> columns_;
    std::vector<Track> rows_;
    int margin_;
    int spacing_;
    std::vector<Span> columnSpans_;
    std::vector<Span> rowSpans_;
};

// The pixel height of a font that grows with the room it is drawn in: share of
// available, but never below minimum nor above maximum.
int scaledPixelHeight(int available, double share, int minimum, int maximum);

}  // namespace tk
