#pragma once

// The program's window on a virtual X display (Xvfb) inside the PC side of a private
// network, typed at with xdotool and photographed with import: the built Qt program,
// or the Windows program under Wine.

#include "E2eSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

inline const std::string kTitle = "ZenvarWiFi Firmware Loader";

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

std::ostream& operator<<(std::ostream& out, const Rgb& c);

constexpr Rgb kLime{0, 255, 0};
constexpr Rgb kRed{255, 0, 0};

// A screenshot in binary PPM, the plainest format import writes.
class Screen {
public:
    explicit Screen(const std::string& ppm);
    Rgb at(int x, int y) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::string pixels_;
};

struct Geometry {
    int x = 0, y = 0;
};

// The window a Desktop waits for, and a screen large enough for it.
struct WindowToOpen {
    std::string title = kTitle;
    std::string screen = "640x400x24";  // Xvfb's WIDTHxHEIGHTxDEPTH
};

// Xvfb and the program inside the PC side; xdotool and import run there too, since the
// X server's socket is in that namespace alone.
class Desktop {
public:
    // How a command line is run inside the PC side: argv prefixed to enter it.
    using InPc = std::function<std::vector<std::string>(const std::vector<std::string>& argv)>;

    // program: the command that starts the window, with environment added to ours.
    Desktop(const PrivateNetwork& network, const std::filesystem::path& folder, const std::vector<std::string>& program,
            const std::vector<std::string>& environment);
    Desktop(InPc inPc, const std::filesystem::path& folder, const std::vector<std::string>& program,
            const std::vector<std::string>& environment, const WindowToOpen& opened = {});
    ~Desktop();

    const std::string& window() const { return window_; }

    std::string xdotool(const std::vector<std::string>& args, std::chrono::milliseconds deadline = 20s) const;
    // Clicks into a box, selects what it holds and types text over it.
    void typeInto(int x, int y, const std::string& text) const;
    // Presses key combinations one after the other, in xdotool's names: "Tab space".
    void keys(const std::string& combinations) const;

    // The id of a visible window titled exactly title, waiting up to deadline for it.
    std::optional<std::string> waitForWindow(const std::string& title, std::chrono::milliseconds deadline) const;
    bool windowShown(const std::string& title) const;
    bool waitUntilGone(const std::string& title, std::chrono::milliseconds deadline) const;
    // Asks the program's window to close, as a window manager's close button does.
    void askToClose() const;

    Screen screen() const;
    // Keeps the whole screen as a test artefact and says where.
    std::filesystem::path keepScreenshot(const std::string& suffix = "") const;
    // Writes the program's window alone to file (PNG).
    void shootWindow(const std::filesystem::path& file) const;
    Geometry geometry() const;

    // The status line's background, below the text, and the window's neutral face.
    Rgb statusColour() const { return pixelInWindow(kStatusLeft + 2, kStatusTop + kStatusHeight - 2); }
    Rgb faceColour() const { return pixelInWindow(2, 2); }
    // True when something that stands out from the background is drawn on the status line.
    bool statusHasText() const;
    // Polls the screen until the status line shows colour.
    bool waitForStatusColour(Rgb colour, std::chrono::milliseconds deadline) const;

    // What the program wrote to its standard output and error so far.
    std::string programOutput() const;

    // The display number tried at attempt (from 0): numbers from 200 to 999, each once,
    // from a start that differs between processes.
    static constexpr int kDisplayNumbers = 800;
    static int displayNumberTried(int attempt);

private:
    // Starts Xvfb on the first display number free for it and waits until it takes
    // connections.
    void startXServer(const std::string& screen);
    // True once the server takes connections, false if it ended first.
    bool awaitXServer();
    void shoot(const std::filesystem::path& file, const std::string& format) const;
    Rgb pixelInWindow(int x, int y) const;

    InPc inPc_;
    std::filesystem::path folder_;
    std::optional<Child> xserver_;
    std::optional<Child> program_;
    std::string display_;
    std::string window_;
};

}  // namespace e2e
