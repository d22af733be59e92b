/*
 * Holds the test journeys shared by the different builds of the window. Each one starts the
 * adapter and the window, drives the window by keyboard and mouse, and checks the screen while the
 * program still runs. Only then does it compare the adapter's log, because fetching that log
 * closes the window. Exceptions from the desktop tools become test failures.
 */
#include "DesktopTest.h"

#include <chrono>
#include <exception>
#include <thread>

namespace e2e {

// An empty list starts an adapter without options, whereas nullopt starts none. Failures here are
// fatal, and callers wrap the call in ASSERT_NO_FATAL_FAILURE, since a fatal failure only leaves
// the function it occurs in and they would go on to use an empty desktop.
void DesktopTest::start(const std::optional<std::vector<std::string>>& adapterOptions)
{
    if (adapterOptions) {
        ASSERT_NO_FATAL_FAILURE(startAdapter(*adapterOptions));
    }
    try {
        ASSERT_NO_FATAL_FAILURE(openWindow());
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
}

std::vector<std::string> DesktopTest::adapterCommands()
{
    // Ends the window for good: anything that needs desktop has to come before this call.
    desktop.reset();
    return PrivateNetworkTest::adapterCommands();
}

void DesktopTest::updateProgramsTheSampleAndEndsGreen(const std::vector<std::string>& adapterOptions, bool broadcast,
                                                      bool bootloaderState)
{
    ASSERT_NO_FATAL_FAILURE(start(adapterOptions));
    try {
        if (broadcast) {
            // An address where nothing answers: only the broadcast reaches the adapter.
            desktop->typeInto(kAddressBoxX, kAddressBoxY, "192.168.4.99");
            desktop->keys("Tab space");
        }
        desktop->typeInto(kPathBoxX, kPathBoxY, imagePathText());
        desktop->keys("alt+u");

        ASSERT_TRUE(adapter->waitForCommand("X", 30s)) << adapter->logText();
        // The adapter logs the last command before the window has necessarily repainted, so the
        // colour is polled.
        EXPECT_TRUE(desktop->waitForStatusColour(kLime, 10s)) << desktop->statusColour();
        EXPECT_TRUE(desktop->statusHasText());
        EXPECT_FALSE(desktop->windowShown("Error"));
        desktop->keepScreenshot();
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    EXPECT_EQ(adapterCommands(), detectionCommands(bootloaderState) + transferCommands(expectedBlocks(image)))
        << adapter->logText();
    EXPECT_EQ(adapter->receivedImage(), expectedTransfer(image));
}

void DesktopTest::versionQueryWritesOnTheNeutralLine()
{
    ASSERT_NO_FATAL_FAILURE(start(std::vector<std::string>{}));
    try {
        desktop->keys("alt+v");
        ASSERT_TRUE(adapter->waitForCommand("AT+MCUFIRMWARE?\r\n", 20s)) << adapter->logText();
        // The query reaching the adapter does not mean that the answer is drawn yet, so the text
        // gets up to 10 s to appear.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!desktop->statusHasText() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(desktop->statusHasText());
        EXPECT_EQ(desktop->statusColour(), desktop->faceColour());
        EXPECT_FALSE(desktop->windowShown("Error"));
        desktop->keepScreenshot();
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    EXPECT_EQ(adapterCommands(), detectionCommands(false)) << adapter->logText();
}

void DesktopTest::wrongChecksumTurnsTheLineRedUnderTheBox()
{
    ASSERT_NO_FATAL_FAILURE(start(std::vector<std::string>{"--wrong-checksum-at-block", "3"}));
    try {
        desktop->typeInto(kPathBoxX, kPathBoxY, imagePathText());
        desktop->keys("alt+u");
        const auto box = desktop->waitForWindow("Error", 30s);
        ASSERT_TRUE(box) << "no window titled Error\n" << adapter->logText();
        // Read once without polling: the line must already be red when the box is up.
        EXPECT_EQ(desktop->statusColour(), kRed);
        EXPECT_TRUE(desktop->statusHasText());
        desktop->keepScreenshot("-box");

        // The box needs the keyboard focus first, or Return would go to the main window.
        desktop->xdotool({"windowfocus", "--sync", *box, "key", "Return"});
        EXPECT_TRUE(desktop->waitUntilGone("Error", 10s));
        EXPECT_TRUE(desktop->waitForStatusColour(desktop->faceColour(), 10s)) << desktop->statusColour();
        EXPECT_FALSE(desktop->statusHasText());
        desktop->keepScreenshot();
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    // The block number matches the option given to the adapter above: the transfer must stop at
    // block 3.
    EXPECT_EQ(adapterCommands(), detectionCommands(false) + abortedTransferCommands(3)) << adapter->logText();
}

}  // namespace e2e
