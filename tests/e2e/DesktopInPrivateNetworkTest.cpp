// The built program, build/app/zenvar-loader, on a virtual X display inside the PC
// side of a private network, with the simulated adapter at 192.168.4.1. xdotool types
// as the user does; the tests check what the adapter received, which windows came up
// and the colours on screen, and keep a screenshot of the end state.

#include "DesktopTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace e2e;

class DesktopInPrivateNetwork : public DesktopTest {
    void openWindow() override
    {
        desktop.emplace(*network, folder.path(), std::vector<std::string>{ZENVAR_LOADER_PATH},
                        std::vector<std::string>{"QT_QPA_PLATFORM=xcb"});
    }
    std::string imagePathText() const override { return imagePath().string(); }
};

struct DesktopUpdateCase {
    const char* name;
    friend void PrintTo(const DesktopUpdateCase& c, std::ostream* out) { *out << c.name; }
    std::vector<std::string> adapterOptions;
    bool broadcast;
    bool bootloaderState;
};

const DesktopUpdateCase kDesktopUpdates[] = {
    {"FirmwareState", {}, false, false},
    {"BootloaderState", {"--bootloader"}, false, true},
    {"SimpleBusMode", {"--simple-bus"}, false, false},
    {"Broadcast", {}, true, false},
};

class DesktopUpdate : public DesktopInPrivateNetwork, public ::testing::WithParamInterface<DesktopUpdateCase> {};

TEST_P(DesktopUpdate, ProgramsTheSampleAndEndsGreen)
{
    const DesktopUpdateCase& update = GetParam();
    updateProgramsTheSampleAndEndsGreen(update.adapterOptions, update.broadcast, update.bootloaderState);
}

INSTANTIATE_TEST_SUITE_P(AtTheAdaptersAddress, DesktopUpdate, ::testing::ValuesIn(kDesktopUpdates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopInPrivateNetwork, DoubleClickOnUpdateRunsOneUpdate)
{
    ASSERT_NO_FATAL_FAILURE(start(std::vector<std::string>{}));
    try {
        desktop->typeInto(kPathBoxX, kPathBoxY, imagePath().string());
        // Two clicks 90 ms apart, as a hurried hand makes them: the second one reaches
        // the window while the first update still detects the adapter.
        desktop->xdotool({"mousemove", "--window", desktop->window(), std::to_string(kUpdateButtonX),
                          std::to_string(kUpdateButtonY), "click", "--repeat", "2", "--delay", "90", "1"});

        ASSERT_TRUE(adapter->waitForCommand("X", 30s)) << adapter->logText();
        EXPECT_TRUE(desktop->waitForStatusColour(kLime, 10s)) << desktop->statusColour();
        EXPECT_FALSE(desktop->windowShown("Error"));
        desktop->keepScreenshot();
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    EXPECT_EQ(adapterCommands(), detectionCommands(false) + transferCommands(expectedBlocks(image)))
        << adapter->logText();
    EXPECT_EQ(adapter->receivedImage(), expectedTransfer(image));
}

TEST_F(DesktopInPrivateNetwork, VersionQueryWritesOnTheNeutralLine)
{
    versionQueryWritesOnTheNeutralLine();
}

TEST_F(DesktopInPrivateNetwork, NoAdapterBringsUpTheErrorBox)
{
    ASSERT_NO_THROW(network->switchOffAdapter());
    ASSERT_NO_FATAL_FAILURE(start(std::nullopt));
    try {
        desktop->keys("alt+v");
        const auto box = desktop->waitForWindow("Error", 30s);
        ASSERT_TRUE(box) << "no window titled Error";
        desktop->keepScreenshot("-box");
        EXPECT_EQ(desktop->statusColour(), desktop->faceColour());

        desktop->xdotool({"windowfocus", "--sync", *box, "key", "Return"});
        EXPECT_TRUE(desktop->waitUntilGone("Error", 10s));
        EXPECT_FALSE(desktop->statusHasText());
        desktop->keepScreenshot();
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
}

// A display number held as an X server holds it: by a lock file in /tmp, moved into
// place whole, that names a live process (this one). Let go when it goes, if it was
// not another server's already.
class HeldDisplayNumber {
public:
    HeldDisplayNumber(int number, const std::filesystem::path& folder)
        : lock_("/tmp/.X" + std::to_string(number) + "-lock")
    {
        const auto whole = folder / ("lock" + std::to_string(number));
        char pid[12];
        std::snprintf(pid, sizeof pid, "%10d\n", int(::getpid()));
        writeBytes(whole, std::vector<std::uint8_t>(pid, pid + 11));
        held_ = ::link(whole.c_str(), lock_.c_str()) == 0;
    }
    HeldDisplayNumber(const HeldDisplayNumber&) = delete;
    HeldDisplayNumber& operator=(const HeldDisplayNumber&) = delete;
    ~HeldDisplayNumber()
    {
        if (held_)
            std::filesystem::remove(lock_);
    }

private:
    std::filesystem::path lock_;
    bool held_ = false;
};

// The first two display numbers this process tries are held elsewhere: the window
// comes up on the next one.
TEST_F(DesktopInPrivateNetwork, PassesOverDisplayNumbersThatAnotherServerHolds)
{
    const HeldDisplayNumber first(Desktop::displayNumberTried(0), folder.path());
    const HeldDisplayNumber second(Desktop::displayNumberTried(1), folder.path());
    versionQueryWritesOnTheNeutralLine();
}

TEST_F(DesktopInPrivateNetwork, WrongChecksumTurnsTheLineRedUnderTheBox)
{
    wrongChecksumTurnsTheLineRedUnderTheBox();
}

}  // namespace
