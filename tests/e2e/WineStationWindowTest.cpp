// The Windows build's zenvar-station.exe under Wine on a virtual X display inside the
// PC namespace of a station with two places, a simulated adapter behind each at
// 192.168.4.1 with a hardware address of its own. xdotool types as the user does, by
// keyboard; window-reader.exe, run in the program's Wine prefix, reads the window
// through MSAA as a Windows screen reader does.

#include "Desktop.h"
#include "TwoPlaceStationTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace e2e;

const std::string kStationTitle = "Zenvar Flashing Station";
const std::string kDone = "done: turn power off";
// A row once the line has stopped: its place no longer watches.
const std::string kDoneStopped = "done: turn power off; stopped";
const std::string kStopped = "The line has stopped.";

// MSAA roles as window-reader.exe prints them. Wine's oleacc gives labels, push
// buttons and check boxes the role of a plain client.
const std::string kRoleClient = "10";
const std::string kRoleStatusBar = "23";
const std::string kRoleText = "42";
const std::string kRoleProgressBar = "48";

// A shown control as MSAA reads it.
struct Read {
    std::string role, name, value;
    bool operator==(const Read&) const = default;
};

void PrintTo(const Read& read, std::ostream* out)
{
    *out << "role " << read.role << " \"" << read.name << "\" value \"" << read.value << "\"";
}

// window-reader.exe's lines; Wine's console ends them with \r\n.
std::vector<Read> parseReading(const std::string& output)
{
    std::vector<Read> controls;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with('\r'))
            line.pop_back();
        std::istringstream fields(line);
        Read read;
        std::getline(fields, read.role, '\t');
        std::getline(fields, read.name, '\t');
        std::getline(fields, read.value, '\t');
        controls.push_back(read);
    }
    return controls;
}

// A place's row as read: the interface's label, which names the progress bar, the
// unit's hardware address, its state and the bar.
struct RowRead {
    Read interfaceLabel, address, state, progress;
};

std::optional<RowRead> rowOf(const std::vector<Read>& controls, const std::string& interfaceName)
{
    for (std::size_t i = 0; i + 3 < controls.size(); ++i) {
        if (controls[i].name == interfaceName && controls[i + 3].role == kRoleProgressBar)
            return RowRead{controls[i], controls[i + 1], controls[i + 2], controls[i + 3]};
    }
    return std::nullopt;
}

class WineStationWindow : public TwoPlaceStationTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TwoPlaceStationTest::SetUp());
        try {
            startAdapters({});
            // Only inside the PC namespace: the window offers every interface there on
            // the adapters' subnet. Its Wine prefix goes into the test's folder.
            desktop.emplace([this](const std::vector<std::string>& argv) { return network->inPc(argv); },
                            folder.path(),
                            std::vector<std::string>{WINE_RUN_PATH, WINE_TEMPLATE_PREFIX, ZENVAR_STATION_EXE_PATH},
                            std::vector<std::string>{"TMPDIR=" + folder.path().string()},
                            WindowToOpen{kStationTitle, "1024x768x24"});
            findWine();
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
    }

    // The prefix, display and temporary folder of the Wine process that runs the
    // program: Wine finds a prefix's wineserver in its temporary folder, and the
    // reader needs the same server to see the program's windows.
    void findWine()
    {
        const std::optional<pid_t> program = processIn(network->pcSide(), ZENVAR_STATION_EXE_PATH);
        if (!program)
            throw std::runtime_error("no zenvar-station.exe in " + network->pcSide());
        std::istringstream environment(readText("/proc/" + std::to_string(*program) + "/environ"));
        for (std::string variable; std::getline(environment, variable, '\0');) {
            if (variable.starts_with("WINEPREFIX="))
                prefix = variable.substr(variable.find('=') + 1);
            else if (variable.starts_with("DISPLAY=") || variable.starts_with("TMPDIR="))
                wineEnvironment.push_back(variable);
        }
        if (!prefix.string().starts_with(folder.path().string()) || wineEnvironment.size() != 2)
            throw std::runtime_error("zenvar-station.exe runs in no prefix of the test's, or on no display");
    }

    std::vector<Read> readWindow() const
    {
        const RunResult read = run(network->inPc({WINE_RUN_PATH, "--join", prefix.string(), WINDOW_READER_EXE_PATH,
                                                  kStationTitle}),
                                   60s, wineEnvironment);
        if (read.exitCode != 0)
            throw std::runtime_error("window-reader.exe failed: " + read.output);
        return parseReading(read.output);
    }

    // Reads the window again until done says it is so; the last reading.
    template <typename Condition>
    std::vector<Read> readUntil(Condition done) const
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        std::vector<Read> controls = readWindow();
        while (!done(controls) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(200ms);
            controls = readWindow();
        }
        return controls;
    }

    // The window once it lists the places, which it does once it shows.
    std::vector<Read> readOffered() const
    {
        return readUntil([](const std::vector<Read>& read) {
            return std::any_of(read.begin(), read.end(),
                               [](const Read& control) { return control.name == "pc2  192.168.4.2/24"; });
        });
    }

    // A path on the prefix's drive C: as a Linux path.
    std::filesystem::path onDriveC(std::string windowsName) const
    {
        if (!windowsName.starts_with("C:\\"))
            return {};
        std::replace(windowsName.begin(), windowsName.end(), '\\', '/');
        return prefix / "drive_c" / windowsName.substr(3);
    }

    std::optional<Desktop> desktop;
    std::filesystem::path prefix;
    std::vector<std::string> wineEnvironment;
};

TEST_F(WineStationWindow, UpdatesAUnitAtEachPlaceReadThroughMsaaStopsAndCloses)
{
    CsvRows rows;
    try {
        // Before the line runs, in the window's order: each box named by its label,
        // the buttons without "&", a check box per place with its interface and
        // address, the log proposed in the record folder; no row shows yet.
        const std::vector<Read> before = readOffered();
        ASSERT_GE(before.size(), 10u) << testing::PrintToString(before);
        const std::string defaultLog = before[9].value;
        EXPECT_TRUE(defaultLog.starts_with("C:\\users\\") &&
                    defaultLog.find("\\AppData\\Local\\zenvar-loader\\line-") != std::string::npos)
            << defaultLog;
        const auto client = [](const std::string& name) { return Read{kRoleClient, name, ""}; };
        const std::vector<Read> settings = {client("Firmware file:"),
                                            {kRoleText, "Firmware file:", ""},
                                            client("Browse..."),
                                            client("pc1  192.168.4.2/24"),
                                            client("pc2  192.168.4.2/24"),
                                            client("Refresh"),
                                            client("Skip units that already run version"),
                                            {kRoleText, "Skip units that already run version", ""},
                                            client("Log file:"),
                                            {kRoleText, "Log file:", defaultLog},
                                            client("Start"),
                                            client("Stop"),
                                            client("Places:"),
                                            client("Place"),
                                            client("Hardware address"),
                                            client("State"),
                                            client("Progress")};
        std::vector<Read> expected = settings;
        expected.insert(expected.end(), {client(""), {kRoleStatusBar, "", ""}});
        EXPECT_EQ(before, expected);

        // As the user does at the keyboard: the path typed into the first box, which
        // has the focus; Tab past Browse to each place's check box and Space; Alt+S.
        desktop->xdotool({"type", "--delay", "8", windowsPath(imagePath())});
        desktop->keys("Tab Tab space Tab space alt+s");
        for (const auto& adapter : adapters)
            ASSERT_TRUE(adapter->waitForCommand("X", 60s)) << adapter->logText() << desktop->programOutput();

        // Each row: done, the unit's hardware address, the bar named by the
        // interface and full.
        const std::vector<Read> done = readUntil([](const std::vector<Read>& read) {
            const auto pc1 = rowOf(read, "pc1");
            const auto pc2 = rowOf(read, "pc2");
            return pc1 && pc2 && pc1->state.name == kDone && pc2->state.name == kDone;
        });
        for (int place : {0, 1}) {
            const std::string interfaceName = StationNetwork::pcInterface(place);
            const auto row = rowOf(done, interfaceName);
            ASSERT_TRUE(row) << interfaceName << "\n" << testing::PrintToString(done);
            EXPECT_EQ(row->address.name, kHardwareAddresses[std::size_t(place)]);
            EXPECT_EQ(row->state.name, kDone);
            EXPECT_EQ(row->progress, (Read{kRoleProgressBar, interfaceName, "100%"}));
        }
        desktop->keepScreenshot();

        // Stop (Alt+T) with no update running; then the whole window as read: the
        // settings as typed, a row per place saying it has stopped, the totals and the
        // status line.
        desktop->keys("alt+t");
        // A reading is one control after another, not a snapshot: the last says the
        // line stopped only once the rows read before it did.
        std::vector<Read> stopped = readUntil([](const std::vector<Read>& read) {
            const auto pc1 = rowOf(read, "pc1");
            return !read.empty() && read.back().name == kStopped && pc1 && pc1->state.name == kDoneStopped;
        });
        expected = settings;
        expected[1].value = windowsPath(imagePath());
        for (int place : {0, 1}) {
            const std::string interfaceName = StationNetwork::pcInterface(place);
            expected.insert(expected.end(), {client(interfaceName), client(kHardwareAddresses[std::size_t(place)]),
                                             client(kDoneStopped), {kRoleProgressBar, interfaceName, "100%"}});
        }
        // The rate in the totals depends on the machine's speed; the rest does not.
        ASSERT_GE(stopped.size(), 2u);
        std::string& totals = stopped[stopped.size() - 2].name;
        EXPECT_TRUE(totals.starts_with("Updated: 2   Failed: 0   Skipped: 0   Units per hour: ") &&
                    totals.ends_with("   Log: " + defaultLog))
            << totals;
        totals = "(totals)";
        expected.insert(expected.end(), {client("(totals)"), {kRoleStatusBar, kStopped, kStopped}});
        EXPECT_EQ(stopped, expected);

        // The log lives in the program's prefix, which goes when the program ends.
        const std::filesystem::path log = onDriveC(defaultLog);
        ASSERT_TRUE(std::filesystem::is_regular_file(log)) << log;
        rows = readCsvFile(log);

        desktop->askToClose();
        EXPECT_TRUE(desktop->waitUntilGone(kStationTitle, 30s));
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }

    for (const auto& adapter : adapters) {
        adapter->stop();
        EXPECT_EQ(adapter->receivedImage(), expectedTransfer(image)) << adapter->logText();
    }
    expectAnUpdatedUnitAtEachPlace(rows, windowsPath(imagePath()));
}

// A spreadsheet that opened the log first, letting others read it but not write,
// neither stops Start nor loses a row: the totals say how many rows wait, and they
// go in once it lets go.
TEST_F(WineStationWindow, ALogThatASpreadsheetHoldsKeepsTheRowsWaitingUntilItLetsGo)
{
    try {
        const std::vector<Read> before = readOffered();
        ASSERT_GE(before.size(), 10u) << testing::PrintToString(before);
        const std::string logName = before[9].value;
        const std::filesystem::path log = onDriveC(logName);
        std::filesystem::create_directories(log.parent_path());
        const std::unique_ptr<Child> spreadsheet = holdFile(prefix.string(), wineEnvironment, logName, "read");

        desktop->xdotool({"type", "--delay", "8", windowsPath(imagePath())});
        desktop->keys("Tab Tab space Tab space alt+s");
        const auto totalsSay = [](const std::string& text) {
            return [text](const std::vector<Read>& read) {
                return read.size() >= 2 && read[read.size() - 2].name.find(text) != std::string::npos;
            };
        };
        const std::vector<Read> waiting = readUntil(totalsSay("   (log in use by another program: 2 rows waiting)"));
        ASSERT_GE(waiting.size(), 2u);
        EXPECT_TRUE(waiting[waiting.size() - 2].name.starts_with("Updated: 2 "))
            << testing::PrintToString(waiting) << desktop->programOutput();
        EXPECT_EQ(readText(log), "") << "a row went into the held log";

        spreadsheet->stop();
        const std::vector<Read> free = readUntil([](const std::vector<Read>& read) {
            return !read.empty() && read.back().name == "The log file is free again: the rows that waited are in it.";
        });
        ASSERT_GE(free.size(), 2u);
        EXPECT_TRUE(free[free.size() - 2].name.ends_with("   Log: " + logName)) << testing::PrintToString(free);
        expectAnUpdatedUnitAtEachPlace(readCsvFile(log), windowsPath(imagePath()));

        desktop->keys("alt+t");
        readUntil([](const std::vector<Read>& read) { return !read.empty() && read.back().name == kStopped; });
        desktop->askToClose();
        EXPECT_TRUE(desktop->waitUntilGone(kStationTitle, 30s));
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
}

}  // namespace
