// The built program, build/app/zenvar-loader, on a virtual X display inside the PC
// side of a private network, with the simulated adapter at 192.168.4.1. xdotool types
// as the user does; the tests check what the adapter received, which windows came up
// and the colours on screen, and keep a screenshot of the end state.

#include "PrivateNetworkTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include <poll.h>
#include <unistd.h>

namespace {

using namespace e2e;

const std::string kTitle = "ZenvarWiFi Firmware Loader";

// Points inside the controls, in client-area pixels of the window's layout.
constexpr int kPathBoxX = 243, kPathBoxY = 86;
constexpr int kAddressBoxX = 243, kAddressBoxY = 126;
constexpr int kUpdateButtonX = 189, kUpdateButtonY = 229;
constexpr int kStatusLeft = 8, kStatusTop = 160, kStatusWidth = 494, kStatusHeight = 35;

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
    int distance(const Rgb& o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb kLime{0, 255, 0};
constexpr Rgb kRed{255, 0, 0};

// A screenshot in binary PPM, the plainest format import writes.
class Screen {
public:
    explicit Screen(const std::string& ppm)
    {
        std::istringstream in(ppm);
        std::string magic;
        int maxValue = 0;
        in >> magic >> width_ >> height_ >> maxValue;
        in.get();
        if (magic != "P6" || maxValue != 255 || width_ <= 0 || height_ <= 0)
            throw std::runtime_error("not an 8-bit PPM screenshot");
        const auto offset = std::size_t(in.tellg());
        pixels_ = ppm.substr(offset);
        if (pixels_.size() < std::size_t(width_ * height_ * 3))
            throw std::runtime_error("screenshot cut short");
    }

    Rgb at(int x, int y) const
    {
        const std::size_t i = std::size_t((y * width_ + x) * 3);
        return {std::uint8_t(pixels_[i]), std::uint8_t(pixels_[i + 1]), std::uint8_t(pixels_[i + 2])};
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::string pixels_;
};

struct Geometry {
    int x = 0, y = 0;
};

// Xvfb and the loader inside the PC side; xdotool and import run there too, since the
// X server's socket is in that namespace alone.
class Desktop {
public:
    Desktop(const PrivateNetwork& network, const std::filesystem::path& folder) : network_(network), folder_(folder)
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            throw std::runtime_error("pipe failed");
        // -displayfd: the server picks a free display and writes its number when it
        // accepts connections. -nolisten unix leaves only the namespace's abstract socket.
        xserver_.emplace(network.inPcSide({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                                           "640x400x24", "-nolisten", "tcp", "-nolisten", "unix"}),
                         ChildOptions{folder / "xvfb.out", {}, pipeFds[1]});
        ::close(pipeFds[1]);
        try {
            display_ = ":" + readDisplayNumber(pipeFds[0]);
        } catch (const std::runtime_error& error) {
            ::close(pipeFds[0]);
            throw std::runtime_error(error.what() + (": " + readText(folder / "xvfb.out")));
        }
        ::close(pipeFds[0]);

        loader_.emplace(network.inPcSide({ZENVAR_LOADER_PATH}),
                        ChildOptions{folder / "loader.out", {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"}, -1});
        window_ = xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + kTitle + "$"});
        window_ = window_.substr(0, window_.find('\n'));
        // No window manager gives the new window the keyboard; the user clicks into it.
        xdotool({"windowfocus", "--sync", window_});
    }

    ~Desktop()
    {
        loader_.reset();
        xserver_.reset();
    }

    const std::string& window() const { return window_; }

    std::string xdotool(const std::vector<std::string>& args, std::chrono::milliseconds deadline = 20s) const
    {
        const RunResult result = run(network_.inPcSide(std::vector<std::string>{"xdotool"} + args), deadline,
                                     {"DISPLAY=" + display_});
        if (result.exitCode != 0) {
            throw std::runtime_error("xdotool " + args.front() + (result.timedOut ? " timed out" : " failed") +
                                     ": " + result.output + "\nloader: " + readText(folder_ / "loader.out"));
        }
        return result.output;
    }

    void typeInto(int x, int y, const std::string& text) const
    {
        xdotool({"mousemove", "--window", window_, std::to_string(x), std::to_string(y), "click", "1", "key",
                 "ctrl+a", "type", "--delay", "8", text});
    }

    // Presses key combinations one after the other, in xdotool's names: "Tab space".
    void keys(const std::string& combinations) const
    {
        std::vector<std::string> args{"key"};
        std::istringstream each(combinations);
        for (std::string combination; each >> combination;)
            args.push_back(combination);
        xdotool(args);
    }

    // The id of a visible window titled exactly title, waiting up to deadline for it.
    std::optional<std::string> waitForWindow(const std::string& title, std::chrono::milliseconds deadline) const
    {
        const RunResult found = run(network_.inPcSide({"xdotool", "search", "--sync", "--onlyvisible", "--name",
                                                       "^" + title + "$"}),
                                    deadline, {"DISPLAY=" + display_});
        if (found.exitCode != 0)
            return std::nullopt;
        return found.output.substr(0, found.output.find('\n'));
    }

    bool windowShown(const std::string& title) const
    {
        return run(network_.inPcSide({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}), 10s,
                   {"DISPLAY=" + display_})
                   .exitCode == 0;
    }

    bool waitUntilGone(const std::string& title, std::chrono::milliseconds deadline) const
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (windowShown(title)) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    Screen screen() const
    {
        const auto file = folder_ / "screen.ppm";
        shoot(file, "ppm");
        return Screen(readText(file));
    }

    // Keeps the whole screen as a test artefact and says where.
    std::filesystem::path keepScreenshot(const std::string& suffix = "") const
    {
        const auto file = artifactDir() / (currentTestFileName() + suffix + ".png");
        shoot(file, "png");
        std::cout << "screenshot: " << file.string() << std::endl;
        ::testing::Test::RecordProperty("screenshot" + suffix, file.string());
        return file;
    }

    Geometry geometry() const
    {
        std::istringstream shell(xdotool({"getwindowgeometry", "--shell", window_}));
        Geometry g;
        for (std::string line; std::getline(shell, line);) {
            if (line.starts_with("X="))
                g.x = std::stoi(line.substr(2));
            else if (line.starts_with("Y="))
                g.y = std::stoi(line.substr(2));
        }
        return g;
    }

    // The status line's background, below the text, and the window's neutral face.
    Rgb statusColour() const { return pixelInWindow(kStatusLeft + 2, kStatusTop + kStatusHeight - 2); }
    Rgb faceColour() const { return pixelInWindow(2, 2); }

    // True when something that stands out from the background is drawn on the status line.
    bool statusHasText() const
    {
        const Screen shot = screen();
        const Geometry g = geometry();
        const Rgb background = shot.at(g.x + kStatusLeft + 2, g.y + kStatusTop + kStatusHeight - 2);
        for (int y = kStatusTop; y < kStatusTop + kStatusHeight; ++y) {
            for (int x = kStatusLeft; x < kStatusLeft + kStatusWidth; ++x) {
                if (shot.at(g.x + x, g.y + y).distance(background) > 150)
                    return true;
            }
        }
        return false;
    }

    // Polls the screen until the status line shows colour.
    bool waitForStatusColour(Rgb colour, std::chrono::milliseconds deadline) const
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (statusColour() != colour) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

private:
    static std::string readDisplayNumber(int fd)
    {
        std::string number;
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (number.find('\n') == std::string::npos) {
            pollfd waiting{fd, POLLIN, 0};
            if (std::chrono::steady_clock::now() > end || ::poll(&waiting, 1, 100) < 0)
                throw std::runtime_error("Xvfb did not start");
            char c = 0;
            if (waiting.revents != 0) {
                if (::read(fd, &c, 1) != 1)
                    throw std::runtime_error("Xvfb ended before it took a display");
                number += c;
            }
        }
        return number.substr(0, number.find('\n'));
    }

    void shoot(const std::filesystem::path& file, const std::string& format) const
    {
        const RunResult shot = run(network_.inPcSide({"import", "-window", "root", "-depth", "8",
                                                      format + ":" + file.string()}),
                                   20s, {"DISPLAY=" + display_});
        if (shot.exitCode != 0)
            throw std::runtime_error("screenshot failed: " + shot.output);
    }

    Rgb pixelInWindow(int x, int y) const
    {
        const Geometry g = geometry();
        return screen().at(g.x + x, g.y + y);
    }

    const PrivateNetwork& network_;
    std::filesystem::path folder_;
    std::optional<Child> xserver_;
    std::optional<Child> loader_;
    std::string display_;
    std::string window_;
};

class DesktopInPrivateNetwork : public PrivateNetworkTest {
protected:
    void start(const std::optional<std::vector<std::string>>& adapterOptions)
    {
        if (adapterOptions) {
            ASSERT_NO_FATAL_FAILURE(startAdapter(*adapterOptions));
        }
        try {
            desktop.emplace(*network, folder.path());
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
    }

    // The program goes first, so that the adapter's log is complete.
    std::vector<std::string> adapterCommands()
    {
        desktop.reset();
        return PrivateNetworkTest::adapterCommands();
    }

    std::optional<Desktop> desktop;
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
    ASSERT_NO_FATAL_FAILURE(start(update.adapterOptions));

    try {
        if (update.broadcast) {
            // An address where nothing answers: only the broadcast reaches the adapter.
            desktop->typeInto(kAddressBoxX, kAddressBoxY, "192.168.4.99");
            desktop->keys("Tab space");
        }
        desktop->typeInto(kPathBoxX, kPathBoxY, imagePath().string());
        desktop->keys("alt+u");

        ASSERT_TRUE(adapter->waitForCommand("X", 30s)) << adapter->logText();
        EXPECT_TRUE(desktop->waitForStatusColour(kLime, 10s)) << desktop->statusColour();
        EXPECT_TRUE(desktop->statusHasText());
        EXPECT_FALSE(desktop->windowShown("Error"));
        desktop->keepScreenshot();
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }

    EXPECT_EQ(adapterCommands(), detectionCommands(update.bootloaderState) + transferCommands(expectedBlocks(image)))
        << adapter->logText();
    EXPECT_EQ(adapter->receivedImage(), expectedTransfer(image));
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
    ASSERT_NO_FATAL_FAILURE(start(std::vector<std::string>{}));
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

TEST_F(DesktopInPrivateNetwork, WrongChecksumTurnsTheLineRedUnderTheBox)
{
    ASSERT_NO_FATAL_FAILURE(start(std::vector<std::string>{"--wrong-checksum-at-block", "3"}));
    try {
        desktop->typeInto(kPathBoxX, kPathBoxY, imagePath().string());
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
