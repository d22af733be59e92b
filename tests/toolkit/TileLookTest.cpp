// A tile's look: each state its own colours, with text that keeps at least 4.5:1
// contrast on them by the WCAG formula, and its own symbol, so that states are told
// apart without colour; and the tile's texts as drawn and as read aloud.

#include "toolkit/Tile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

const tk::TileLook kLooks[] = {tk::TileLook::Waiting, tk::TileLook::Updating, tk::TileLook::Done,
                               tk::TileLook::Failed,  tk::TileLook::Skipped,  tk::TileLook::Offline};

// WCAG 2's relative luminance of an sRGB colour and contrast ratio of two colours.
double relativeLuminance(const tk::Rgb& rgb)
{
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb.red) + 0.7152 * linear(rgb.green) + 0.0722 * linear(rgb.blue);
}

double contrastRatio(const tk::Rgb& a, const tk::Rgb& b)
{
    const double lighter = std::max(relativeLuminance(a), relativeLuminance(b));
    const double darker = std::min(relativeLuminance(a), relativeLuminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// The formula against pairs whose ratio WCAG's own examples and checkers give.
TEST(ContrastRatio, GivesTheKnownRatios)
{
    EXPECT_NEAR(contrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio({0x76, 0x76, 0x76}, {255, 255, 255}), 4.54, 0.005);  // the AA limit's grey
    EXPECT_NEAR(contrastRatio({0x77, 0x77, 0x77}, {255, 255, 255}), 4.48, 0.005);  // just below it
    EXPECT_NEAR(contrastRatio({255, 0, 0}, {255, 255, 255}), 4.0, 0.005);
    EXPECT_NEAR(contrastRatio({0, 255, 0}, {0, 0, 0}), 15.3, 0.05);
    EXPECT_NEAR(contrastRatio({12, 34, 56}, {12, 34, 56}), 1.0, 1e-9);
}

TEST(TileLook, EveryLooksTextKeepsAtLeast4point5To1OnItsBackground)
{
    for (tk::TileLook look : kLooks) {
        const tk::TileColors colors = tk::tileColors(look);
        EXPECT_GE(contrastRatio(colors.foreground, colors.background), 4.5) << tk::tileSymbol(look);
    }
}

TEST(TileLook, EveryLookHasAColourAndASymbolOfItsOwn)
{
    std::set<std::tuple<int, int, int>> backgrounds;
    std::set<std::string> symbols;
    for (tk::TileLook look : kLooks) {
        const tk::Rgb background = tk::tileColors(look).background;
        backgrounds.insert({background.red, background.green, background.blue});
        symbols.insert(tk::tileSymbol(look));
    }
    EXPECT_EQ(backgrounds.size(), std::size(kLooks));
    EXPECT_EQ(symbols.size(), std::size(kLooks));
}

// Looks that follow one another at a place differ by more than their hue: a
// reader who cannot tell red from green still sees waiting, done and failed apart
// by their lightness, besides their symbols and words.
TEST(TileLook, NeighbouringStatesDifferInLightness)
{
    const std::pair<tk::TileLook, tk::TileLook> neighbours[] = {
        {tk::TileLook::Waiting, tk::TileLook::Updating},
        {tk::TileLook::Waiting, tk::TileLook::Done},
        {tk::TileLook::Waiting, tk::TileLook::Failed},
        {tk::TileLook::Waiting, tk::TileLook::Skipped},
        {tk::TileLook::Offline, tk::TileLook::Failed},
    };
    for (const auto& [a, b] : neighbours) {
        EXPECT_GE(contrastRatio(tk::tileColors(a).background, tk::tileColors(b).background), 3.0)
            << tk::tileSymbol(a) << " " << tk::tileSymbol(b);
    }
}

TEST(Tile, StateLineLeadsWithTheLooksSymbolAndDescriptionHoldsTheRest)
{
    tk::Tile tile("tile1", {0, 0, 400, 200});
    tile.setHeading("wlan2");
    tile.setState(tk::TileLook::Failed, "FAILED: checksum error");
    tile.setDetail("00:11:22:33:44:55");
    tile.setProgress(47);
    EXPECT_EQ(tile.stateLine(), "\u2717 FAILED: checksum error");
    EXPECT_EQ(tile.description(), "FAILED: checksum error; 00:11:22:33:44:55; 47%");

    tile.setState(tk::TileLook::Waiting, "waiting");
    tile.setDetail("");
    tile.setProgress(0);
    EXPECT_EQ(tile.description(), "waiting; 0%");
    tile.setState(tk::TileLook::Waiting, "");
    EXPECT_EQ(tile.stateLine(), "\u2026");
}

TEST(Tile, TellsTheBindingOfEveryRealChangeOnly)
{
    tk::Tile tile("tile1", {0, 0, 400, 200});
    int changes = 0;
    tile.setObserver([&] { ++changes; });
    tile.setHeading("wlan2");
    tile.setHeading("wlan2");
    tile.setState(tk::TileLook::Updating, "updating 1 %");
    tile.setState(tk::TileLook::Updating, "updating 1 %");
    tile.setState(tk::TileLook::Done, "updating 1 %");  // the look alone changes
    tile.setDetail("done 1");
    tile.setDetail("done 1");
    tile.setProgress(150);
    tile.setProgress(100);  // 150 was taken as 100
    tile.setProgress(-5);
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(tile.progress(), 0);
}

}  // namespace
