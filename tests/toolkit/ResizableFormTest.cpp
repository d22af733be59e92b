// A form whose layout follows its window, on the headless binding, which reports
// sizes as a window system would: the layout runs once for each real change, as an
// event handler; a form with a fixed layout, the loader's, is left as it is; and a
// board of tiles laid out for a full HD screen reads large enough.

#include "support/ButtonForm.h"
#include "support/TileBoard.h"

#include "toolkit/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Board : ::testing::Test {
    tk::HeadlessPlatform platform;
    tk::Application application{platform, "tiles"};
};

TEST_F(Board, LaysItsControlsOutOnceForEachRealChangeOfSizeAsAnEventHandler)
{
    TileBoard board(application, 4);
    int layouts = 0;
    bool busyMeanwhile = false;
    board.OnResize = [&] {
        ++layouts;
        busyMeanwhile = application.busy();
        board.layOut();
    };
    board.resized(1280, 800, false);
    board.resized(1280, 800, false);  // the same again: nothing to do
    EXPECT_EQ(layouts, 1);
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_EQ(board.clientWidth(), 1280);
    EXPECT_EQ(board.clientHeight(), 800);
    EXPECT_EQ(board.status.bounds(), (tk::Bounds{8, 800 - 8 - 28, 1280 - 16, 28}));

    board.resized(1280, 800, true);  // maximised at the size it had
    EXPECT_EQ(layouts, 2);
    EXPECT_TRUE(board.maximized());
}

TEST_F(Board, AnErrorInItsLayoutComesUpInABoxAndTheWindowGoesOn)
{
    TileBoard board(application, 1);
    board.OnResize = [] { throw std::runtime_error("no room"); };
    board.resized(900, 700, false);
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "no room");
    EXPECT_FALSE(application.busy());
}

TEST_F(Board, IsLaidOutByItsSizeAloneWhateverSizesCameBefore)
{
    TileBoard board(application, 16), fresh(application, 16, 1400, 900);
    board.resized(640, 480, false);
    board.resized(1920, 1080, true);
    board.resized(1400, 900, false);
    ASSERT_EQ(board.controls().size(), fresh.controls().size());
    for (std::size_t i = 0; i < board.controls().size(); ++i) {
        EXPECT_EQ(board.controls()[i]->bounds(), fresh.controls()[i]->bounds()) << board.controls()[i]->name();
        EXPECT_EQ(board.controls()[i]->font(), fresh.controls()[i]->font()) << board.controls()[i]->name();
    }
}

bool overlap(const tk::Bounds& a, const tk::Bounds& b)
{
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

struct ScreenCase {
    int width;
    int height;
    friend void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.width << " x " << c.height; }
};

class BoardOnAScreen : public Board, public ::testing::WithParamInterface<ScreenCase> {};

// The client area of a window maximised on a 1920 x 1080 screen, under its title bar
// and beside a taskbar, and of one made full screen.
TEST_P(BoardOnAScreen, SixteenPlacesReadAtLeast28PixelsHighAndFourLarger)
{
    const auto [width, height] = GetParam();
    TileBoard sixteen(application, 16), four(application, 4);
    for (TileBoard* board : {&sixteen, &four})
        board->resized(width, height, true);

    auto stateHeight = [](const TileBoard& board) {
        const tk::Bounds tile = board.tiles.front().bounds();
        return tk::tileParts(tile.width, tile.height).state.pixelHeight;
    };
    EXPECT_GE(stateHeight(sixteen), 28);
    EXPECT_GT(stateHeight(four), stateHeight(sixteen));

    for (const TileBoard* board : {&sixteen, &four}) {
        const std::vector<tk::Control*>& controls = board->controls();
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const tk::Bounds b = controls[i]->bounds();
            SCOPED_TRACE(controls[i]->name());
            EXPECT_GE(b.left, 0);
            EXPECT_GE(b.top, 0);
            EXPECT_LE(b.left + b.width, width);
            EXPECT_LE(b.top + b.height, height);
            EXPECT_GT(b.width * b.height, 0);
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(overlap(b, controls[j]->bounds())) << controls[j]->name();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FullHd, BoardOnAScreen, ::testing::Values(ScreenCase{1920, 1000}, ScreenCase{1920, 1080}),
                         [](const auto& info) { return std::to_string(info.param.height); });

TEST_F(Board, AFormWithAFixedLayoutKeepsItsSizeAndPlaces)
{
    ButtonForm form(application);
    bool laidOut = false;
    form.OnResize = [&] { laidOut = true; };
    const tk::Bounds before = form.go.bounds();
    form.resized(1200, 900, true);
    EXPECT_FALSE(laidOut);
    EXPECT_EQ(form.clientWidth(), 240);
    EXPECT_FALSE(form.maximized());
    EXPECT_EQ(form.go.bounds(), before);
}

TEST(ControlPlacement, MovesAndFontsReachThePlacementObserverOnlyWhenTheyChange)
{
    tk::Label label("label", {0, 0, 10, 10}, "text");
    int placements = 0, states = 0;
    label.setPlacementObserver([&] { ++placements; });
    label.setObserver([&] { ++states; });
    label.setBounds({0, 0, 10, 10});
    label.setBounds({5, 5, 20, 10});
    label.setFont(std::nullopt);
    label.setFont(tk::FontDescription{"DejaVu Sans", 20});
    label.setFont(tk::FontDescription{"DejaVu Sans", 20});
    label.setText("other");
    EXPECT_EQ(placements, 2);
    EXPECT_EQ(states, 1);
    EXPECT_EQ(label.bounds(), (tk::Bounds{5, 5, 20, 10}));
    EXPECT_EQ(label.font(), (tk::FontDescription{"DejaVu Sans", 20}));
}

TEST(EventSounds, EachRequestReachesThePlatformInOrder)
{
    tk::HeadlessPlatform platform;
    tk::Application application{platform, "tiles"};
    application.playSound(tk::EventSound::Done);
    application.playSound(tk::EventSound::Failed);
    application.playSound(tk::EventSound::Done);
    EXPECT_EQ(platform.sounds,
              (std::vector<tk::EventSound>{tk::EventSound::Done, tk::EventSound::Failed, tk::EventSound::Done}));
}

}  // namespace
