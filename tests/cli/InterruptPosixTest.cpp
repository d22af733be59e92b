// zenvar-flash's stop signals on Linux: before the transfer each ends the program at
// once with 128 + its number (130 for Ctrl+C); in a line Ctrl+C counts a press and
// any other counts as the second, the status being the last signal's.

#include "Interrupt.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(StopSignalsDeathTest, BeforeTheTransferEachEndsTheProgramWithItsStatus)
{
    const std::pair<int, int> cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGPIPE, 141}};
    for (const auto& [signal, status] : cases) {
        EXPECT_EXIT(
            {
                flash::installInterruptHandler();
                std::raise(signal);
            },
            ::testing::ExitedWithCode(status), "")
            << signal;
    }
}

// Every signal in one process: the counts only grow.
TEST(StopSignals, InALineCtrlCIsAPressAndAnyOtherSignalTheSecond)
{
    flash::installLineInterruptHandler();
    EXPECT_EQ(flash::interruptsRequested(), 0);
    std::raise(SIGINT);
    EXPECT_EQ(flash::interruptsRequested(), 1);
    EXPECT_EQ(flash::interruptedStatus(), 130);
    std::raise(SIGTERM);
    EXPECT_EQ(flash::interruptsRequested(), 2);
    EXPECT_EQ(flash::interruptedStatus(), 143);
    for (const auto& [signal, status] : {std::pair{SIGHUP, 129}, std::pair{SIGPIPE, 141}}) {
        std::raise(signal);
        EXPECT_EQ(flash::interruptsRequested(), 2) << "it stays the second";
        EXPECT_EQ(flash::interruptedStatus(), status);
    }
    EXPECT_TRUE(flash::interruptRequested());
    std::raise(SIGINT);
    EXPECT_EQ(flash::interruptsRequested(), 3) << "Ctrl+C goes on counting";
}

}  // namespace
