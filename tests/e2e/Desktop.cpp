/*
 * Runs a GUI program on an X server of its own and lets a test drive it and look at it through
 * command-line tools. Construction brings up the server, then the program, then waits for the
 * window and keeps its id for the calls that follow. Input goes through xdotool; pictures come
 * from import, either as a PPM that Screen parses into pixels or as a PNG to keep. The tools are
 * wrapped by inPc_ and given DISPLAY, so that they reach the server started here. Callers give
 * points relative to the window, and pixel reads add the offset from geometry().
 */
#include "Desktop.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace e2e {

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

Screen::Screen(const std::string& ppm)
{
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> width_ >> height_ >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more could
    // swallow pixel bytes that happen to look like spaces.
    in.get();
    if (magic != "P6" || maxValue != 255 || width_ <= 0 || height_ <= 0)
        throw std::runtime_error("not an 8-bit PPM screenshot");
    const auto offset = std::size_t(in.tellg());
    pixels_ = ppm.substr(offset);
    // Three bytes per pixel: a 640x400 screen needs 768000. Bytes beyond that are tolerated.
    if (pixels_.size() < std::size_t(width_ * height_ * 3))
        throw std::runtime_error("screenshot cut short");
}

Rgb Screen::at(int x, int y) const
{
    // Rows are stored top to bottom without padding: with a width of 640, the point (10, 2) starts
    // at byte (2 * 640 + 10) * 3 = 3870. The caller keeps x and y inside the picture.
    const std::size_t i = std::size_t((y * width_ + x) * 3);
    // Where char is signed, a byte of 255 would read as -1; the cast keeps channels in 0 to 255.
    return {std::uint8_t(pixels_[i]), std::uint8_t(pixels_[i + 1]), std::uint8_t(pixels_[i + 2])};
}

// The network is captured by reference and used for every later command, so it must outlive this
// Desktop.
Desktop::Desktop(const PrivateNetwork& network, const std::filesystem::path& folder,
                 const std::vector<std::string>& program, const std::vector<std::string>& environment)
    : Desktop([&network](const std::vector<std::string>& argv) { return network.inPcSide(argv); }, folder, program,
              environment)
{
}

Desktop::Desktop(InPc inPc, const std::filesystem::path& folder, const std::vector<std::string>& program,
                 const std::vector<std::string>& environment, const WindowToOpen& opened)
    : inPc_(std::move(inPc)), folder_(folder)
{
    // Returns only once the server takes connections, so the program below finds its display at
    // the first try.
    startXServer(opened.screen);
    // The accessibility bus and the program's own runtime files go to a folder of this
    // desktop's, not to one that every test shares.
    const auto runtimeFolder = folder / "runtime";
    std::filesystem::create_directory(runtimeFolder);
    std::filesystem::permissions(runtimeFolder, std::filesystem::perms::owner_all);
    program_.emplace(inPc_(program),
                     ChildOptions{folder / "loader.out",
                                  std::vector<std::string>{"DISPLAY=" + display_,
                                                           "XDG_RUNTIME_DIR=" + runtimeFolder.string()} +
                                      environment});
    window_ = xdotool({"search", "--sync", "--onlyvisible", "--name", "^" + opened.title + "$"}, 60s);
    // The search prints one id per line; the first match is the window used from here on.
    window_ = window_.substr(0, window_.find('\n'));
    // No window manager gives the new window the keyboard; the user clicks into it.
    xdotool({"windowfocus", "--sync", window_});
}

Desktop::~Desktop()
{
    // The program is let go before the server it draws on; the other way round it could lose its
    // display while still running.
    program_.reset();
    xserver_.reset();
}

// Throws on any non-zero exit, and adds the program's own output because a program that died is a
// likely reason for a missing window. args must not be empty, as its first entry names the step in
// the message.
std::string Desktop::xdotool(const std::vector<std::string>& args, std::chrono::milliseconds deadline) const
{
    const RunResult result =
        run(inPc_(std::vector<std::string>{"xdotool"} + args), deadline, {"DISPLAY=" + display_});
    if (result.exitCode != 0) {
        throw std::runtime_error("xdotool " + args.front() + (result.timedOut ? " timed out" : " failed") + ": " +
                                 result.output + "\nprogram: " + programOutput());
    }
    return result.output;
}

void Desktop::typeInto(int x, int y, const std::string& text) const
{
    // One chained command does the whole gesture. "type" has to come last, since it takes the
    // remaining arguments as text.
    xdotool({"mousemove", "--window", window_, std::to_string(x), std::to_string(y), "click", "1", "key", "ctrl+a",
             "type", "--delay", "8", text});
}

void Desktop::keys(const std::string& combinations) const
{
    std::vector<std::string> args{"key"};
    std::istringstream each(combinations);
    for (std::string combination; each >> combination;)
        args.push_back(combination);
    xdotool(args);
}

// Runs xdotool directly because the xdotool() method throws on failure, while here a window that
// never comes is an ordinary answer. --sync blocks until a match appears, and the deadline cuts
// that short.
std::optional<std::string> Desktop::waitForWindow(const std::string& title, std::chrono::milliseconds deadline) const
{
    const RunResult found =
        run(inPc_({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"}),
            deadline, {"DISPLAY=" + display_});
    if (found.exitCode != 0)
        return std::nullopt;
    return found.output.substr(0, found.output.find('\n'));
}

bool Desktop::windowShown(const std::string& title) const
{
    // Without --sync the search answers at once, and its exit code tells whether anything matched.
    // The title is a regular expression; ^ and $ keep longer titles that contain it from matching.
    return run(inPc_({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}), 10s,
               {"DISPLAY=" + display_})
               .exitCode == 0;
}

bool Desktop::waitUntilGone(const std::string& title, std::chrono::milliseconds deadline) const
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (windowShown(title)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

void Desktop::askToClose() const
{
    // With no window manager to send the request, a helper program gets the window's id. Nothing
    // here waits for the window to go; waitUntilGone does that.
    const RunResult asked = run(inPc_({CLOSE_WINDOW_PATH, window_}), 20s, {"DISPLAY=" + display_});
    if (asked.exitCode != 0)
        throw std::runtime_error("could not ask the window to close: " + asked.output);
}

Screen Desktop::screen() const
{
    const auto file = folder_ / "screen.ppm";
    shoot(file, "ppm");
    return Screen(readText(file));
}

std::filesystem::path Desktop::keepScreenshot(const std::string& suffix) const
{
    // The suffix lets one test keep several pictures: "-box" and "" give two files and two
    // recorded properties.
    const auto file = artifactDir() / (currentTestFileName() + suffix + ".png");
    shoot(file, "png");
    std::cout << "screenshot: " << file.string() << std::endl;
    ::testing::Test::RecordProperty("screenshot" + suffix, file.string());
    return file;
}

void Desktop::shootWindow(const std::filesystem::path& file) const
{
    const RunResult shot =
        run(inPc_({"import", "-window", window_, "-depth", "8", "png:" + file.string()}), 20s,
            {"DISPLAY=" + display_});
    if (shot.exitCode != 0)
        throw std::runtime_error("screenshot failed: " + shot.output);
}

Geometry Desktop::geometry() const
{
    std::istringstream shell(xdotool({"getwindowgeometry", "--shell", window_}));
    Geometry g;
    // Lines other than X= and Y= are skipped: "X=12" sets x to 12.
    for (std::string line; std::getline(shell, line);) {
        if (line.starts_with("X="))
            g.x = std::stoi(line.substr(2));
        else if (line.starts_with("Y="))
            g.y = std::stoi(line.substr(2));
    }
    return g;
}

bool Desktop::statusHasText() const
{
    // One picture and one position serve the whole scan; pixelInWindow would take a new screenshot
    // for each of 494 * 35 = 17290 pixels.
    const Screen shot = screen();
    const Geometry g = geometry();
    const Rgb background = shot.at(g.x + kStatusLeft + 2, g.y + kStatusTop + kStatusHeight - 2);
    for (int y = kStatusTop; y < kStatusTop + kStatusHeight; ++y) {
        for (int x = kStatusLeft; x < kStatusLeft + kStatusWidth; ++x) {
            // The distance sums the three channel differences, so faint shading is ignored: a grey
            // 50 levels off gives exactly 150 and does not count, while black on lime gives 255.
            if (shot.at(g.x + x, g.y + y).distance(background) > 150)
                return true;
        }
    }
    return false;
}

bool Desktop::waitForStatusColour(Rgb colour, std::chrono::milliseconds deadline) const
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    // Each look takes a new screenshot. The time is checked only after a mismatch, so even a zero
    // deadline gets one look.
    while (statusColour() != colour) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::string Desktop::programOutput() const
{
    return readText(folder_ / "loader.out");
}

void Desktop::startXServer(const std::string& screen)
{
    // The display's number names files outside the namespace: the server's compiled
    // keymap and the accessibility bus's socket. Servers in other namespaces do not
    // see each other's sockets, so the number is reserved by the server's own lock
    // file in /tmp, and a number that another test holds is passed over.
    const auto output = folder_ / "xvfb.out";
    for (int attempt = 0; attempt < kDisplayNumbers; ++attempt) {
        display_ = ":" + std::to_string(displayNumberTried(attempt));
        xserver_.emplace(inPc_({"Xvfb", display_, "-screen", "0", screen, "-nolisten", "tcp", "-nolisten", "unix"}),
                         ChildOptions{output, {}});
        if (awaitXServer())
            return;
        // "Server is already active for display N", or a lock file another server
        // took or gave up at the same moment.
        const std::string said = readText(output);
        // Only a taken number is worth another attempt; any other reason would fail on the next
        // number too, so it is reported at once.
        if (said.find("already active") == std::string::npos && said.find("lock file") == std::string::npos)
            throw std::runtime_error("Xvfb did not start on " + display_ + ": " + said);
    }
    throw std::runtime_error("Xvfb found no free display");
}

int Desktop::displayNumberTried(int attempt)
{
    // Consecutive attempts wrap round within the range: process 12345 starts at 200 + 345 = 545,
    // and attempt 455 comes back to 200.
    return 200 + (int(::getpid()) + attempt) % kDisplayNumbers;
}

bool Desktop::awaitXServer()
{
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
        // Checked before the probe, so that a server which gave up its number is noticed at once
        // and startXServer can move on.
        if (xserver_->poll())
            return false;
        if (run(inPc_({"xdpyinfo"}), 10s, {"DISPLAY=" + display_}).exitCode == 0)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    throw std::runtime_error("Xvfb did not take " + display_ + " within 30 s: " + readText(folder_ / "xvfb.out"));
}

void Desktop::shoot(const std::filesystem::path& file, const std::string& format) const
{
    // The format prefix decides what import writes, and -depth 8 gives the 255 maximum that Screen
    // insists on.
    const RunResult shot = run(inPc_({"import", "-window", "root", "-depth", "8", format + ":" + file.string()}),
                               20s, {"DISPLAY=" + display_});
    if (shot.exitCode != 0)
        throw std::runtime_error("screenshot failed: " + shot.output);
}

Rgb Desktop::pixelInWindow(int x, int y) const
{
    const Geometry g = geometry();
    return screen().at(g.x + x, g.y + y);
}

}  // namespace e2e
