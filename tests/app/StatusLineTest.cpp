// The status line's pace: what a screen repaints and what a screen reader is told,
// against the headless binding's clock, which moves only when the test moves it.

#include "support/TestSupport.h"

#include "toolkit/Form.h"
#include "toolkit/StatusLine.h"
#include "update/Messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

struct LineForm : tk::Form {
    explicit LineForm(tk::Application& application)
        : tk::Form(application, "pace", 100, 100, {"Tahoma", 11}), line(application, "line", {0, 0, 100, 20})
    {
        declare(line);
    }
    tk::StatusLine line;
};

class StatusLinePace : public ::testing::Test {
protected:
    StatusLinePace() { platform.showWindow(form); }

    Texts paintedTexts() const
    {
        Texts texts;
        for (const auto& paint : platform.paints)
            texts.push_back(paint.text);
        return texts;
    }

    tk::HeadlessPlatform platform;
    tk::Application application{platform, "pace"};
    LineForm form{application};
};

TEST_F(StatusLinePace, ProgressInOneIntervalIsPaintedOnceWithTheNewestText)
{
    form.line.setProgressText("1%");  // the first is painted at once
    for (const char* text : {"2%", "3%", "4%", "5%"}) {
        platform.clock += 7ms;  // 28 ms in all: still inside the interval
        form.line.setProgressText(text);
        EXPECT_EQ(form.line.text(), text);  // read back, it is always the newest
    }
    EXPECT_EQ(paintedTexts(), (Texts{"1%"}));

    platform.clock += 2ms;  // 30 ms after the last repaint
    form.line.setProgressText("6%");
    platform.clock += 29ms;
    form.line.setProgressText("7%");
    EXPECT_EQ(paintedTexts(), (Texts{"1%", "6%"}));
}

TEST_F(StatusLinePace, EveryOtherTextAndEveryColourIsPaintedAtOnce)
{
    form.line.setProgressText("1%");
    platform.clock += 20ms;
    form.line.setProgressText("2%");  // held back
    form.line.setColor(tk::clRed);    // shows the newest text in the new colour
    platform.clock += 20ms;
    form.line.setProgressText("3%");  // held back: the colour's repaint was 20 ms ago
    form.line.setText("Checksum error.");
    form.line.setText("");
    form.line.setText("Update Complete. Turn off power.");
    form.line.setColor(tk::clLime);

    ASSERT_EQ(platform.paints.size(), 6u);
    EXPECT_EQ(paintedTexts(),
              (Texts{"1%", "2%", "Checksum error.", "", "Update Complete. Turn off power.",
                     "Update Complete. Turn off power."}));
    EXPECT_EQ(platform.paints[1].color, tk::clRed);
    EXPECT_EQ(platform.paints.back().color, tk::clLime);
}

TEST_F(StatusLinePace, ProgressIsAnnouncedAtMostOnceASecondWhenPaintedAndOutcomesAtOnce)
{
    // What a screen reader reads of the line when told: the text last painted.
    Texts paintedWhenAnnounced;
    form.line.setAnnouncer([&](const std::string& text) {
        platform.announcements.push_back(text);
        paintedWhenAnnounced.push_back(platform.paints.empty() ? "" : platform.paints.back().text);
    });
    form.line.setText("Trying to connect");
    platform.clock += 10ms;
    for (int percent = 1; percent <= 100; ++percent) {
        platform.clock += 25ms;  // 2.5 s for the whole transfer
        form.line.setProgressText(std::to_string(percent) + "%");
    }
    form.line.setText("");  // nothing to say
    form.line.setText("Update Complete. Turn off power.");
    form.line.setText("");
    form.line.setText("Update Complete. Turn off power.");  // a second run says it again

    // Every other progress is painted (25 ms apart, 30 ms between repaints); 40% is
    // the first a second after the start, but held back, so 41% is said.
    const Texts said{"Trying to connect", "41%", "81%", "Update Complete. Turn off power.",
                     "Update Complete. Turn off power."};
    EXPECT_EQ(platform.announcements, said);
    EXPECT_EQ(paintedWhenAnnounced, said);
}

// The window's own update, each block taking 12 ms of the test's clock: the line is
// repainted at the screen's pace, ends on the outcome in green, and a listener hears
// the start, about one progress a second, and the outcome.
TEST(StatusLineOfTheWindow, AnUpdateIsPaintedAndAnnouncedAtAHumanPace)
{
    ScriptedWindow bench;
    TfUpdate& form = *bench.window.form;
    tk::HeadlessPlatform& platform = bench.window.platform;
    platform.showWindow(form);
    TempDir folder;
    const auto path = folder.file("image.ZNVF");
    constexpr int kBlocks = 100;
    writeFile(path, makeImage(3072 + kBlocks * 512));
    form.ePGMFileName.setText(path.string());

    int messagePasses = 0;
    platform.onProcessMessages = [&] {
        ++messagePasses;
        platform.clock += 12ms;
    };
    form.btPGMLoad.click();

    ASSERT_FALSE(platform.paints.empty());
    EXPECT_EQ(platform.paints.back().text, zenvar::kUpdateComplete);
    EXPECT_EQ(platform.paints.back().color, tk::clLime);
    int progressPaints = 0;
    for (const auto& paint : platform.paints)
        progressPaints += paint.text.find("% of MCU") != std::string::npos;
    // One block in three at 12 ms a block and 30 ms between repaints.
    EXPECT_GE(messagePasses, kBlocks);
    EXPECT_EQ(progressPaints, (kBlocks + 2) / 3);

    ASSERT_EQ(platform.announcements.size(), 3u) << ::testing::PrintToString(platform.announcements);
    EXPECT_EQ(platform.announcements.front(), zenvar::kTryingToConnect);
    EXPECT_NE(platform.announcements[1].find("% of MCU 1"), std::string::npos);
    EXPECT_EQ(platform.announcements.back(), zenvar::kUpdateComplete);
}

}  // namespace
