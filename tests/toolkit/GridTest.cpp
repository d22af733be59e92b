// The layout of a window that follows its size: tracks of fixed and weighted
// lengths, a grid's cells with its margin and spacing, and fonts that grow with the
// room they have.

#include "toolkit/Grid.h"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace {

struct TrackCase {
    const char* what;
    std::vector<tk::Track> tracks;
    int length;
    int spacing;
    std::vector<int> expected;
    friend void PrintTo(const TrackCase& c, std::ostream* out) { *out << c.what; }
};

class TrackLengths : public ::testing::TestWithParam<TrackCase> {};

TEST_P(TrackLengths, FixedTracksKeepTheirLengthAndWeightedOnesShareTheRestExactly)
{
    const TrackCase& c = GetParam();
    EXPECT_EQ(tk::trackLengths(c.tracks, c.length, c.spacing), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrackLengths,
    ::testing::Values(
        TrackCase{"FixedOnly", {tk::fixed(20), tk::fixed(30)}, 100, 0, {20, 30}},
        TrackCase{"OneWeightedTakesTheRest", {tk::fixed(28), tk::weighted(), tk::fixed(28)}, 200, 8, {28, 128, 28}},
        TrackCase{"ByWeight", {tk::weighted(1), tk::weighted(3)}, 100, 0, {25, 75}},
        // 100 in thirds: the roundings add up to the whole, none is lost or doubled.
        TrackCase{"RoundedToFillExactly", {tk::weighted(), tk::weighted(), tk::weighted()}, 100, 0, {33, 33, 34}},
        TrackCase{"SpacingBetweenNeighboursOnly", {tk::weighted(), tk::weighted(), tk::weighted(), tk::weighted()},
                  1904, 8, {470, 470, 470, 470}},
        TrackCase{"NoRoomLeft", {tk::fixed(80), tk::weighted(), tk::fixed(80)}, 100, 10, {80, 0, 80}},
        TrackCase{"FixedAndWeightedTogether", {tk::fixed(10), tk::weighted(2)}, 30, 0, {10, 20}},
        TrackCase{"None", {}, 100, 8, {}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(TrackLengths, WeightedTracksFillEveryLengthToThePixel)
{
    const std::vector<tk::Track> tracks = {tk::fixed(28), tk::weighted(2), tk::weighted(3), tk::weighted(7),
                                           tk::fixed(28)};
    for (int length = 100; length < 2000; length += 37) {
        const std::vector<int> lengths = tk::trackLengths(tracks, length, 8);
        EXPECT_EQ(std::accumulate(lengths.begin(), lengths.end(), 0) + 4 * 8, length) << length;
    }
}

TEST(Grid, CellsLieInsideTheMarginWithTheSpacingBetweenThem)
{
    tk::Grid grid({tk::fixed(100), tk::weighted()}, {tk::fixed(28), tk::weighted(), tk::fixed(28)}, 8, 6);
    grid.fit({0, 0, 800, 600});
    EXPECT_EQ(grid.cell(0, 0), (tk::Bounds{8, 8, 100, 28}));
    EXPECT_EQ(grid.cell(1, 0), (tk::Bounds{114, 8, 678, 28}));
    EXPECT_EQ(grid.cell(1, 1), (tk::Bounds{114, 42, 678, 516}));
    EXPECT_EQ(grid.cell(0, 2), (tk::Bounds{8, 564, 100, 28}));
    // A span takes the spacing between its cells.
    EXPECT_EQ(grid.cell(0, 2, 2, 1), (tk::Bounds{8, 564, 784, 28}));
    EXPECT_EQ(grid.cell(0, 0, 1, 3), (tk::Bounds{8, 8, 100, 584}));
}

TEST(Grid, FollowsTheAreaItIsFittedToAgain)
{
    tk::Grid grid({tk::weighted(), tk::weighted()}, {tk::weighted()}, 0, 0);
    grid.fit({0, 0, 400, 300});
    EXPECT_EQ(grid.cell(1, 0), (tk::Bounds{200, 0, 200, 300}));
    grid.fit({10, 20, 1000, 500});
    EXPECT_EQ(grid.cell(1, 0), (tk::Bounds{510, 20, 500, 500}));
}

TEST(Grid, ACellOutsideTheGridIsRefused)
{
    tk::Grid grid({tk::weighted(), tk::weighted()}, {tk::weighted()});
    grid.fit({0, 0, 100, 100});
    EXPECT_THROW(grid.cell(2, 0), std::out_of_range);
    EXPECT_THROW(grid.cell(0, 1), std::out_of_range);
    EXPECT_THROW(grid.cell(1, 0, 2, 1), std::out_of_range);
    EXPECT_THROW(grid.cell(-1, 0), std::out_of_range);
}

TEST(ScaledPixelHeight, GrowsWithTheRoomWithinItsBounds)
{
    EXPECT_EQ(tk::scaledPixelHeight(1000, 0.05, 12, 40), 40);
    EXPECT_EQ(tk::scaledPixelHeight(500, 0.05, 12, 40), 25);
    EXPECT_EQ(tk::scaledPixelHeight(100, 0.05, 12, 40), 12);
    EXPECT_EQ(tk::scaledPixelHeight(-20, 0.05, 12, 40), 12);
}

}  // namespace
