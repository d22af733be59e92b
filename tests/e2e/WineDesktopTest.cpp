// The Windows program, build-windows/zenvar-loader.exe, under Wine on a virtual X
// display inside the PC side of a private network, with the simulated adapter at
// 192.168.4.1. The journeys of DesktopInPrivateNetworkTest: the adapter must receive
// exactly what it receives from the Linux window, and the screen must show the same.

#include "Desktop.h"
#include "PrivateNetworkTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace e2e;

// Wine maps the Linux file system to drive Z:.
std::string windowsPath(const std::filesystem::path& path)
{
    std::string text = "Z:" + path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

class WineDesktop : public PrivateNetworkTest {
protected:
    void start(const std::vector<std::string>& adapterOptions)
    {
        ASSERT_NO_FATAL_FAILURE(startAdapter(adapterOptions));
        try {
            desktop.emplace(*network, folder.path(),
                            std::vector<std::string>{WINE_RUN_PATH, WINE_TEMPLATE_PREFIX, ZENVAR_LOADER_EXE_PATH},
                            std::vector<std::string>{});
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
        ASSERT_TRUE(wineserverRunsInThePcSide()) << "no wineserver in " << network->pcSide();
    }

    // Wine's sockets are made by the wineserver of the program's prefix. Before any
    // click, make sure it runs in the private network and not in the machine's own.
    bool wineserverRunsInThePcSide() const
    {
        const RunResult pids = run({"ip", "netns", "pids", network->pcSide()}, 10s);
        std::istringstream list(pids.output);
        for (std::string pid; list >> pid;) {
            std::ifstream name("/proc/" + pid + "/comm");
            std::string command;
            if (std::getline(name, command) && command.starts_with("wineserver"))
                return true;
        }
        return false;
    }

    // The program goes first, so that the adapter's log is complete.
    std::vector<std::string> adapterCommands()
    {
        desktop.reset();
        return PrivateNetworkTest::adapterCommands();
    }

    std::optional<Desktop> desktop;
};

TEST_F(WineDesktop, UpdateProgramsTheSampleAndEndsGreen)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    try {
        desktop->typeInto(kPathBoxX, kPathBoxY, windowsPath(imagePath()));
        desktop->keys("alt+u");

        ASSERT_TRUE(adapter->waitForCommand("X", 30s)) << adapter->logText();
        EXPECT_TRUE(desktop->waitForStatusColour(kLime, 10s)) << desktop->statusColour();
        EXPECT_TRUE(desktop->statusHasText());
        EXPECT_FALSE(desktop->windowShown("Error"));
        desktop->keepScreenshot();
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    EXPECT_EQ(adapterCommands(), detectionCommands(false) + transferCommands(expectedBlocks(image)))
        << adapter->logText();
    EXPECT_EQ(adapter->receivedImage(), expectedTransfer(image));
}

TEST_F(WineDesktop, VersionQueryWritesOnTheNeutralLine)
{
    ASSERT_NO_FATAL_FAILURE(start({}));
    try {
        desktop->keys("alt+v");
        ASSERT_TRUE(adapter->waitForCommand("AT+MCUFIRMWARE?\r\n", 20s)) << adapter->logText();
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

TEST_F(WineDesktop, WrongChecksumTurnsTheLineRedUnderTheBox)
{
    ASSERT_NO_FATAL_FAILURE(start({"--wrong-checksum-at-block", "3"}));
    try {
        desktop->typeInto(kPathBoxX, kPathBoxY, windowsPath(imagePath()));
        desktop->keys("alt+u");
        const auto box = desktop->waitForWindow("Error", 30s);
        ASSERT_TRUE(box) << "no window titled Error\n" << adapter->logText();
        EXPECT_EQ(desktop->statusColour(), kRed);
        EXPECT_TRUE(desktop->statusHasText());
        desktop->keepScreenshot("-box");

        desktop->xdotool({"windowfocus", "--sync", *box, "key", "Return"});
        EXPECT_TRUE(desktop->waitUntilGone("Error", 10s));
        EXPECT_TRUE(desktop->waitForStatusColour(desktop->faceColour(), 10s)) << desktop->statusColour();
        EXPECT_FALSE(desktop->statusHasText());
        desktop->keepScreenshot();
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    EXPECT_EQ(adapterCommands(), detectionCommands(false) + abortedTransferCommands(3)) << adapter->logText();
}

}  // namespace
