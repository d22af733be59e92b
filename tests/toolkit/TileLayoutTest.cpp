// Where a tile's parts go and how large its texts are, from its size alone; how
// tiles share the room they are given; and how a line fits its band.

#include "toolkit/TileLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

bool inside(const tk::Bounds& part, const tk::Bounds& whole)
{
    return part.left >= whole.left && part.top >= whole.top && part.width >= 0 && part.height >= 0 &&
           part.left + part.width <= whole.left + whole.width && part.top + part.height <= whole.top + whole.height;
}

bool overlap(const tk::Bounds& a, const tk::Bounds& b)
{
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

TEST(TileParts, LieInsideTheTileOneBelowAnotherWithTheStateLineLargest)
{
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{120, 60}, {470, 213}, {948, 434}, {300, 600}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const tk::TileParts parts = tk::tileParts(width, height);
        const tk::Bounds tile{0, 0, width, height};
        const tk::Bounds order[] = {parts.heading.bounds, parts.state.bounds, parts.detail.bounds, parts.bar};
        for (std::size_t i = 0; i < std::size(order); ++i) {
            EXPECT_TRUE(inside(order[i], tile)) << i;
            EXPECT_GE(order[i].left, parts.frame) << i;
            if (i > 0) {
                EXPECT_GE(order[i].top, order[i - 1].top + order[i - 1].height) << i;
            }
        }
        EXPECT_GT(parts.state.pixelHeight, parts.heading.pixelHeight);
        EXPECT_GE(parts.heading.pixelHeight, parts.detail.pixelHeight);
        for (const tk::TextBand& band : {parts.heading, parts.state, parts.detail})
            EXPECT_LE(band.pixelHeight, band.bounds.height);
    }
}

TEST(TileParts, TextGrowsWithTheTileEitherWayUpToItsLargest)
{
    int previous = 0;
    for (int height = 60; height <= 600; height += 60) {
        const int state = tk::tileParts(2 * height, height).state.pixelHeight;
        EXPECT_GT(state, previous) << height;
        previous = state;
    }
    // A narrow tile keeps its text narrow enough for a dozen characters across.
    EXPECT_LT(tk::tileParts(200, 400).state.pixelHeight, tk::tileParts(400, 400).state.pixelHeight);
    EXPECT_EQ(tk::tileParts(20000, 10000).state.pixelHeight, 160);
}

struct Arrangement {
    std::size_t count;
    int columns;
    int rows;
};

class ArrangedTiles : public ::testing::TestWithParam<Arrangement> {};

// The room a maximised window on a 1920 x 1080 screen leaves its tiles.
const tk::Bounds kFullHdTiles{8, 44, 1904, 876};

TEST_P(ArrangedTiles, FillTheRoomRowByRowWithoutOverlapping)
{
    const Arrangement& expected = GetParam();
    const std::vector<tk::Bounds> tiles = tk::arrangeTiles(expected.count, kFullHdTiles, 8);
    ASSERT_EQ(tiles.size(), expected.count);
    std::vector<int> lefts, tops;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_TRUE(inside(tiles[i], kFullHdTiles)) << i;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(overlap(tiles[i], tiles[j])) << i << " " << j;
        if (std::find(lefts.begin(), lefts.end(), tiles[i].left) == lefts.end())
            lefts.push_back(tiles[i].left);
        if (std::find(tops.begin(), tops.end(), tiles[i].top) == tops.end())
            tops.push_back(tiles[i].top);
    }
    EXPECT_EQ(int(lefts.size()), expected.columns);
    EXPECT_EQ(int(tops.size()), expected.rows);
    // Row by row: the second tile beside the first, unless there is one column.
    if (expected.count > 1 && expected.columns > 1) {
        EXPECT_EQ(tiles[1].top, tiles[0].top);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, ArrangedTiles,
                         ::testing::Values(Arrangement{1, 1, 1}, Arrangement{2, 1, 2}, Arrangement{4, 2, 2},
                                           Arrangement{6, 2, 3}, Arrangement{9, 3, 3}, Arrangement{16, 4, 4}),
                         [](const auto& info) { return std::to_string(info.param.count); });

TEST(ArrangedTiles, NoneForNoPlaces)
{
    EXPECT_TRUE(tk::arrangeTiles(0, kFullHdTiles, 8).empty());
}

TEST(ArrangedTiles, SixteenOnAFullHdScreenReadAtLeast28PixelsAndFourLarger)
{
    const tk::Bounds sixteen = tk::arrangeTiles(16, kFullHdTiles, 8).front();
    const tk::Bounds four = tk::arrangeTiles(4, kFullHdTiles, 8).front();
    const int sixteenState = tk::tileParts(sixteen.width, sixteen.height).state.pixelHeight;
    const int fourState = tk::tileParts(four.width, four.height).state.pixelHeight;
    EXPECT_GE(sixteenState, 28);
    EXPECT_GT(fourState, sixteenState);
}

struct LineCase {
    const char* what;
    int width;
    int leadWidth;
    int wordsWidth;  // at the normal stretch; in proportion at others
    tk::FittedLine expected;
    friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.what; }
};

class FitLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(FitLine, CentresWhatFitsAndNarrowsOrCutsWhatDoesNot)
{
    const LineCase& c = GetParam();
    const tk::FittedLine fitted =
        tk::fitLine(c.width, c.leadWidth, [&](int stretch) { return c.wordsWidth * stretch / 100; });
    EXPECT_EQ(fitted.stretch, c.expected.stretch);
    EXPECT_EQ(fitted.left, c.expected.left);
    EXPECT_EQ(fitted.wordsRoom, c.expected.wordsRoom);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FitLine,
    ::testing::Values(
        // Lead and words together, centred.
        LineCase{"FitsAsItIs", 400, 40, 200, {tk::kNormalStretch, 80, 360}},
        // The words take the whole room beside the lead.
        LineCase{"FitsNarrowed", 400, 40, 450, {80, 0, 360}},
        // The narrowest cut, and the words cut to the room.
        LineCase{"TooWideEvenNarrowed", 400, 40, 1000, {tk::kNarrowestStretch, 0, 360}},
        LineCase{"LeadWiderThanTheLine", 30, 40, 10, {tk::kNarrowestStretch, 0, 0}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
