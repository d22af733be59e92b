/*
 * Turns sizes into positions and font heights, holding no state between calls. tileParts() stacks
 * a tile's bands from the top down; arrangeTiles() runs it on a sample cell for each possible
 * column count and lays out the grid with the best one. fitLine() places a single line, asking its
 * caller to measure the words.
 */
#include "toolkit/TileLayout.h"

#include "toolkit/Grid.h"
#include "toolkit/LabelLook.h"

#include <algorithm>

namespace tk {
namespace {

// A text's font takes this much of its band's height; the rest is room above and
// below it.
constexpr double kFontShareOfBand = 0.8;

// Height and width each propose a font height and the smaller wins; with 12 characters across, the
// width proposes a twelfth of itself, within the limits.
TextBand band(int left, int top, int width, int height, int charactersAcross, int minimum, int maximum)
{
    const int byHeight = scaledPixelHeight(height, kFontShareOfBand, minimum, maximum);
    const int byWidth = scaledPixelHeight(width, 1.0 / charactersAcross, minimum, maximum);
    return {{left, top, width, height}, std::min(byHeight, byWidth)};
}

}  // namespace

TileParts tileParts(int width, int height)
{
    // A tile of 300 by 180 gets a frame of 3 and a padding of 11, so its content starts at 14 and
    // measures 272 by 152.
    const int frame = std::clamp(std::min(width, height) / 60, 1, 4);
    const int padding = std::clamp(height / 16, 2, 16);
    const int left = frame + padding;
    const int innerWidth = std::max(0, width - 2 * left);
    const int innerHeight = std::max(0, height - 2 * left);
    // Shares of the inner height: the heading, the state line (the largest), the
    // detail line and the bar, with the rest as gaps between them.
    const std::vector<int> rows = trackLengths(
        {weighted(18), weighted(36), weighted(18), weighted(8), weighted(10)}, innerHeight, 0);
    int top = left;
    TileParts parts{};
    parts.frame = frame;
    parts.heading = band(left, top, innerWidth, rows[0], 16, 9, 80);
    top += rows[0];
    parts.state = band(left, top, innerWidth, rows[1], 12, 10, 160);
    top += rows[1];
    parts.detail = band(left, top, innerWidth, rows[2], 22, 9, 64);
    // rows[3] holds no part: skipping it leaves the gap above the bar.
    top += rows[2] + rows[3];
    parts.bar = {left, top, innerWidth, rows[4]};
    return parts;
}

std::vector<Bounds> arrangeTiles(std::size_t count, Bounds area, int spacing)
{
    if (count == 0)
        return {};
    int bestColumns = 1, bestFont = -1;
    for (int columns = 1; columns <= int(count); ++columns) {
        // Rounded up so that a part-filled last row counts: 7 tiles in 3 columns need 3 rows.
        const int rows = (int(count) + columns - 1) / columns;
        const int width = trackLengths(std::vector<Track>(std::size_t(columns), weighted()), area.width, spacing)[0];
        const int height = trackLengths(std::vector<Track>(std::size_t(rows), weighted()), area.height, spacing)[0];
        const TileParts parts = tileParts(width, height);
        const int font = parts.heading.pixelHeight + parts.state.pixelHeight + parts.detail.pixelHeight;
        // On a tie the smaller column count, tried first, stays.
        if (font > bestFont) {
            bestFont = font;
            bestColumns = columns;
        }
    }
    const int rows = (int(count) + bestColumns - 1) / bestColumns;
    Grid grid(std::vector<Track>(std::size_t(bestColumns), weighted()), std::vector<Track>(std::size_t(rows), weighted()),
              0, spacing);
    grid.fit(area);
    std::vector<Bounds> tiles;
    for (std::size_t index = 0; index < count; ++index)
        tiles.push_back(grid.cell(int(index) % bestColumns, int(index) / bestColumns));
    return tiles;
}

FittedLine fitLine(int width, int leadWidth, const std::function<int(int stretch)>& wordsWidthAt)
{
    const int room = std::max(0, width - leadWidth);
    const int stretch = fittingStretch(room, wordsWidthAt);
    // Words still too wide at the chosen stretch count as the whole room, which puts the lead at
    // the left edge. With width 200, a lead of 20 and words of 100, the line starts at 40.
    const int words = std::min(room, wordsWidthAt(stretch));
    return {stretch, std::max(0, (width - leadWidth - words) / 2), room};
}

}  // namespace tk
