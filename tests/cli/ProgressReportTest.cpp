// What zenvar-flash writes while an update runs, where the output is not a terminal
// (a log, a pipe) and where it is.

#include "ProgressReport.h"
#include "update/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Reports every block of a transfer of `blocks` blocks.
void transfer(flash::ProgressReport& report, int blocks)
{
    report.detectionStarted();
    report.inputsLocked();
    for (int sent = 1; sent <= blocks; ++sent)
        report.blockConfirmed({1, sent, blocks, sent * 100 / blocks});
    report.finishLine();
}

TEST(ProgressReport, ElsewhereThanATerminalWritesALineForEveryTenth)
{
    std::ostringstream out;
    flash::ProgressReport report(out, false, false);
    transfer(report, 122);
    const auto lines = linesOf(out.str());
    ASSERT_EQ(lines.size(), 11u) << out.str();
    EXPECT_EQ(lines[0], zenvar::kTryingToConnect);
    EXPECT_EQ(lines[1], "10% of MCU 1 (block 13 of 122)");
    EXPECT_EQ(lines[10], "100% of MCU 1 (block 122 of 122)");
    EXPECT_EQ(report.blocksSent(), 122);
}

TEST(ProgressReport, OnATerminalRedrawsOneLine)
{
    std::ostringstream out;
    flash::ProgressReport report(out, true, false);
    transfer(report, 4);
    const auto lines = linesOf(out.str());
    ASSERT_EQ(lines.size(), 2u) << out.str();
    // Four drawings of the same line, each from its start, then one line end.
    EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), '\r'), 4);
    EXPECT_NE(lines[1].rfind("100% of MCU 1   block 4 of 4"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("KiB/s"), std::string::npos);
    EXPECT_NE(lines[1].find("s left"), std::string::npos);
}

TEST(ProgressReport, QuietSaysNothingButTheChecksumError)
{
    std::ostringstream out;
    flash::ProgressReport report(out, false, true);
    transfer(report, 10);
    report.checksumWrong();
    EXPECT_EQ(out.str(), std::string(zenvar::kChecksumError) + "\n");
    EXPECT_EQ(report.blocksSent(), 10);
}

}  // namespace
