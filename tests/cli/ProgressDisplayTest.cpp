// What zenvar-flash writes while an update runs, where the output is not a terminal
// (a log, a pipe) and where it is.

#include "ProgressDisplay.h"
#include "support/TestSupport.h"
#include "update/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reports every block of a transfer of `blocks` blocks.
void transfer(flash::ProgressDisplay& report, int blocks)
{
    report.detectionStarted();
    report.inputsLocked();
    for (int sent = 1; sent <= blocks; ++sent)
        report.blockConfirmed({1, sent, blocks, sent * 100 / blocks});
    report.finishLine();
}

TEST(ProgressDisplay, ElsewhereThanATerminalWritesALineForEveryTenth)
{
    std::ostringstream out;
    flash::ProgressDisplay report(out, false, false);
    transfer(report, 122);
    const auto lines = textLines(out.str());
    ASSERT_EQ(lines.size(), 11u) << out.str();
    EXPECT_EQ(lines[0], zenvar::kTryingToConnect);
    EXPECT_EQ(lines[1], "10% of MCU 1 (block 13 of 122)");
    EXPECT_EQ(lines[10], "100% of MCU 1 (block 122 of 122)");
}

TEST(ProgressDisplay, OnATerminalRedrawsOneLine)
{
    std::ostringstream out;
    flash::ProgressDisplay report(out, true, false);
    transfer(report, 4);
    const auto lines = textLines(out.str());
    ASSERT_EQ(lines.size(), 2u) << out.str();
    // Four drawings of the same line, each from its start, then one line end.
    ASSERT_EQ(lines[1].front(), '\r');
    std::vector<std::string> drawings;
    std::istringstream redrawn(lines[1].substr(1));
    for (std::string drawing; std::getline(redrawn, drawing, '\r');)
        drawings.push_back(drawing);
    ASSERT_EQ(drawings.size(), 4u) << lines[1];
    for (int block = 1; block <= 4; ++block) {
        SCOPED_TRACE(block);
        const std::string& drawing = drawings[std::size_t(block - 1)];
        char start[64];
        std::snprintf(start, sizeof start, "%3d%% of MCU 1   block %d of 4   ", block * 100 / 4, block);
        EXPECT_EQ(drawing.rfind(start, 0), 0u) << drawing;
        EXPECT_TRUE(std::regex_match(drawing.substr(std::strlen(start)), std::regex(R"(\d+\.\d KiB/s   \d+ s left )")))
            << drawing;
    }
    EXPECT_TRUE(drawings.back().ends_with("   0 s left ")) << drawings.back();
}

// A transfer whose region count is 0 (as a faulty count would give) shows its block
// and goes on: no division by zero on a terminal or elsewhere.
TEST(ProgressDisplay, ARegionOfNoBlocksShowsAsDoneInsteadOfDividingByZero)
{
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "pipe");
        std::ostringstream out;
        flash::ProgressDisplay report(out, terminal, false);
        report.inputsLocked();
        report.blockConfirmed({1, 1, 0, 100});
        report.finishLine();
        EXPECT_NE(out.str().find("100% of MCU 1"), std::string::npos) << out.str();
        EXPECT_NE(out.str().find("block 1 of 0"), std::string::npos) << out.str();
    }
}

TEST(ProgressDisplay, QuietSaysNothingButTheChecksumError)
{
    std::ostringstream out;
    flash::ProgressDisplay report(out, false, true);
    transfer(report, 10);
    report.checksumWrong();
    EXPECT_EQ(out.str(), std::string(zenvar::kChecksumError) + "\n");
}

}  // namespace
