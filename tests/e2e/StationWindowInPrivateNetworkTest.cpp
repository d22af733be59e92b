// The built zenvar-station on a virtual X display inside the PC namespace of a
// flashing station with two places, a simulated adapter behind each at 192.168.4.1
// with a hardware address of its own. xdotool types as the user does, by keyboard;
// screen_reader.py reads the window through AT-SPI as Orca does. The tests check
// what the adapters received, the production log and the records, the window's rows
// and totals as read, what the status line announced, and keep screenshots.

#include "Desktop.h"
#include "E2eSupport.h"
#include "ScreenReaderReport.h"
#include "sim/SampleImage.h"
#include "support/CsvReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace e2e;

const std::string kStationTitle = "Zenvar Flashing Station";
// Each place's unit, by the hardware address of its adapter's side.
const std::vector<std::string> kHardwareAddresses = {"02:00:00:00:01:0a", "02:00:00:00:02:0a"};
const std::string kDone = "done: turn power off";
// A row once the line has stopped: its place no longer watches.
const std::string kDoneStopped = "done: turn power off; stopped";
const std::string kStopped = "The line has stopped.";

// A place's row as read: the interface's label, which names the progress bar, the
// unit's hardware address, its state and the bar.
struct RowHeard {
    Heard interfaceLabel, address, state, progress;
};

// The row whose interface label reads interfaceName, from a window read again.
std::optional<RowHeard> rowOf(const std::vector<Heard>& objects, const std::string& interfaceName)
{
    for (std::size_t i = 0; i + 3 < objects.size(); ++i) {
        if (objects[i].role == "label" && objects[i].name == interfaceName && objects[i].labelFor == "progress bar")
            return RowHeard{objects[i], objects[i + 1], objects[i + 2], objects[i + 3]};
    }
    return std::nullopt;
}

class StationWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        try {
            network.emplace(2, false);
            writeBytes(imagePath(), image);
            for (int place : {0, 1}) {
                runOrThrow({"ip", "-n", network->adapterSide(place), "link", "set", "adapter", "address",
                            kHardwareAddresses[std::size_t(place)]});
                const auto unitFolder = folder.file("unit" + std::to_string(place + 1));
                std::filesystem::create_directory(unitFolder);
                adapters.push_back(std::make_unique<AdapterProcess>(
                    network->inAdapter(place), adapterOptions[std::size_t(place)], unitFolder));
            }
            // Only inside the PC namespace: the window offers every interface there
            // on the adapters' subnet, and its line talks to 192.168.4.1 through them.
            desktop.emplace([this](const std::vector<std::string>& argv) { return network->inPc(argv); },
                            folder.path(),
                            std::vector<std::string>{"dbus-run-session", "--", SCREEN_READER_PATH,
                                                     report.path().string(), ZENVAR_STATION_PATH},
                            std::vector<std::string>{"QT_QPA_PLATFORM=xcb", "XDG_STATE_HOME=" + stateFolder().string()},
                            WindowToOpen{kStationTitle, "1024x768x24"});
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
        ASSERT_TRUE(report.waitForLine([](const ReportLine& line) { return line[0] == "ready"; }, 60s))
            << report.text() << desktop->programOutput();
    }

    std::filesystem::path imagePath() const { return folder.file("SAMPLE.ZNVF"); }
    std::filesystem::path stateFolder() const { return folder.file("state"); }
    std::filesystem::path recordFolder() const { return stateFolder() / "zenvar-loader"; }

    enum class PathEntered { Typed, SetByScreenReader };

    // As the user does at the keyboard: the path typed into the first box, which has
    // the focus, or put there by the screen reader's "set text"; Tab past Browse to
    // each place's check box and Space; Alt+S.
    void startLineOnBothPlaces(PathEntered path = PathEntered::Typed) const
    {
        if (path == PathEntered::Typed)
            desktop->xdotool({"type", "--delay", "8", imagePath().string()});
        else
            report.setText("text", "Firmware file:", imagePath().string());
        desktop->keys("Tab Tab space Tab space alt+s");
    }

    // Waits until every adapter has received a whole update.
    void awaitUpdates() const
    {
        for (const auto& adapter : adapters)
            ASSERT_TRUE(adapter->waitForCommand("X", 60s)) << adapter->logText() << desktop->programOutput();
    }

    // Reads the window again until both rows say their unit is done; the last reading.
    std::vector<Heard> awaitRowsDone() const
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        std::vector<Heard> objects;
        while (std::chrono::steady_clock::now() < deadline) {
            objects = report.readAgain();
            const auto pc1 = rowOf(objects, "pc1");
            const auto pc2 = rowOf(objects, "pc2");
            if (pc1 && pc2 && pc1->state.name == kDone && pc2->state.name == kDone)
                return objects;
            std::this_thread::sleep_for(100ms);
        }
        return objects;
    }

    // Stop (Alt+T) with no update running: the line ends, and its status line says so.
    void stopLine() const
    {
        desktop->keys("alt+t");
        ASSERT_TRUE(report.waitForLine(announced(kStopped), 30s)) << report.text();
    }

    // The log file the window proposes, in the record folder: the only one there.
    std::filesystem::path logPath() const
    {
        std::vector<std::filesystem::path> logs;
        for (const auto& entry : std::filesystem::directory_iterator(recordFolder())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("line-") && name.ends_with(".csv"))
                logs.push_back(entry.path());
        }
        return logs.size() == 1 ? logs.front() : std::filesystem::path();
    }

    // The simulated adapter's options at each place.
    std::vector<std::vector<std::string>> adapterOptions{{}, {}};
    TempDir folder;
    const std::vector<std::uint8_t> image = sim::sampleImage();
    const ScreenReaderReport report{folder.file("screen-reader.txt")};
    std::optional<StationNetwork> network;
    std::vector<std::unique_ptr<AdapterProcess>> adapters;
    std::optional<Desktop> desktop;
};

using StationWindowInPrivateNetwork = StationWindowTest;

TEST_F(StationWindowInPrivateNetwork, UpdatesAUnitAtEachPlaceLogsItStopsAndCloses)
{
    try {
        startLineOnBothPlaces();
        ASSERT_NO_FATAL_FAILURE(awaitUpdates());

        // Both rows as read: done, the unit's hardware address, the bar full.
        const std::vector<Heard> objects = awaitRowsDone();
        for (int place : {0, 1}) {
            const std::string interfaceName = StationNetwork::pcInterface(place);
            const auto row = rowOf(objects, interfaceName);
            ASSERT_TRUE(row) << interfaceName << "\n" << testing::PrintToString(objects);
            EXPECT_EQ(row->address.name, kHardwareAddresses[std::size_t(place)]);
            EXPECT_EQ(row->state.name, kDone);
            EXPECT_EQ(row->progress.role, "progress bar");
            EXPECT_EQ(row->progress.name, interfaceName);
            EXPECT_EQ(row->progress.value, "100");
        }
        desktop->keepScreenshot();
        // docs/station-window.png is a copy of this one.
        desktop->shootWindow(artifactDir() / (currentTestFileName() + "-window.png"));

        ASSERT_NO_FATAL_FAILURE(stopLine());
        desktop->askToClose();
        const auto ended = report.waitForLine([](const ReportLine& line) { return line[0] == "ended"; }, 30s);
        ASSERT_TRUE(ended) << report.text() << desktop->programOutput();
        EXPECT_EQ((*ended)[1], "0") << desktop->programOutput();
        EXPECT_TRUE(desktop->waitUntilGone(kStationTitle, 10s));
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }

    // Each adapter received the image's region, as a single update sends it.
    for (const auto& adapter : adapters) {
        adapter->stop();
        EXPECT_EQ(adapter->receivedImage(), expectedTransfer(image)) << adapter->logText();
    }

    // The log: a row per unit, with its place and hardware address; each unit's
    // record names the place and the unit by that address.
    const std::filesystem::path log = logPath();
    ASSERT_FALSE(log.empty()) << "no single line-*.csv in " << recordFolder();
    CsvRows rows = readCsvFile(log);
    ASSERT_EQ(rows.size(), 3u) << readText(log);
    std::sort(rows.begin() + 1, rows.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
    for (int place : {0, 1}) {
        const auto& row = rows[std::size_t(place) + 1];
        const std::vector<std::string> expected{StationNetwork::pcInterface(place),
                                                kHardwareAddresses[std::size_t(place)], "firmware", "10.00.FE",
                                                "updated", "0"};
        EXPECT_EQ(std::vector<std::string>(row.begin() + 1, row.begin() + 7), expected) << readText(log);
        EXPECT_EQ(row[9], imagePath().string());
        const std::string record = readText(row[11]);
        EXPECT_NE(record.find("\ntarget: 192.168.4.1 via " + StationNetwork::pcInterface(place) + "\n"),
                  std::string::npos)
            << row[11] << "\n" << record;
        EXPECT_NE(record.find("# the adapter's hardware address: " + kHardwareAddresses[std::size_t(place)]),
                  std::string::npos)
            << row[11];
    }
}

// Reads the window again until pc1's row says state; the last reading of the row.
std::optional<RowHeard> awaitPc1Saying(const ScreenReaderReport& report, const std::string& state)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::optional<RowHeard> row;
    while (std::chrono::steady_clock::now() < deadline) {
        row = rowOf(report.readAgain(), "pc1");
        if (row && row->state.name == state)
            break;
        std::this_thread::sleep_for(100ms);
    }
    return row;
}

TEST_F(StationWindowInPrivateNetwork, ADongleUnpluggedShowsAtItsPlaceWhichComesBackWithItAndKnowsItsUnit)
{
    try {
        startLineOnBothPlaces();
        ASSERT_NO_FATAL_FAILURE(awaitUpdates());
        ASSERT_TRUE(rowOf(awaitRowsDone(), "pc1"));
        network->unplug(0);
        auto pc1 = awaitPc1Saying(report, "no interface pc1");
        ASSERT_TRUE(pc1);
        EXPECT_EQ(pc1->state.name, "no interface pc1");
        EXPECT_EQ(pc1->address.name, "");
        EXPECT_EQ(pc1->progress.value, "0");
        // Plugged in again with the unit still there: it is known, and not updated again.
        network->plugIn(0, kHardwareAddresses[0]);
        pc1 = awaitPc1Saying(report, "done earlier: turn power off");
        ASSERT_TRUE(pc1);
        EXPECT_EQ(pc1->state.name, "done earlier: turn power off");
        EXPECT_EQ(pc1->address.name, kHardwareAddresses[0]);
        ASSERT_NO_FATAL_FAILURE(stopLine());
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    const auto heard = adapters[0]->commands();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "AT+MCUFIRMWARE=\r\n"), 1) << adapters[0]->logText();
    const std::filesystem::path log = logPath();
    ASSERT_FALSE(log.empty()) << "no single line-*.csv in " << recordFolder();
    EXPECT_EQ(readCsvFile(log).size(), 3u) << readText(log);
}

// A unit is the one that answered the probe. The unit at pc1 replies in 40 ms; a
// second into its update it is switched off and another unit, with another hardware
// address, put in its place: the first is logged as failed, the second is updated as
// itself and its row says so.
class StationWindowSwapInPrivateNetwork : public StationWindowTest {
protected:
    StationWindowSwapInPrivateNetwork() { adapterOptions[0] = {"--delay", "40"}; }
};

TEST_F(StationWindowSwapInPrivateNetwork, AUnitSwappedMidUpdateHasItsFailedRowAndTheNextIsUpdatedAsItself)
{
    const std::string& unitA = kHardwareAddresses[0];
    const std::string unitB = "02:00:00:00:01:0b";
    try {
        startLineOnBothPlaces();
        ASSERT_TRUE(adapters[0]->waitForCommand("<data block 5>", 60s)) << adapters[0]->logText();
        adapters[0]->stop();
        const std::string& side = network->adapterSide(0);
        runOrThrow({"ip", "-n", side, "link", "set", "adapter", "down"});
        network->awaitLinkLost(0);
        runOrThrow({"ip", "-n", side, "link", "set", "adapter", "address", unitB});
        runOrThrow({"ip", "-n", side, "link", "set", "adapter", "up"});
        const auto unitFolder = folder.file("unit3");
        std::filesystem::create_directory(unitFolder);
        adapters.push_back(
            std::make_unique<AdapterProcess>(network->inAdapter(0), std::vector<std::string>{}, unitFolder));

        const std::string outcomes[] = {"pc1: failed, " + unitA, "pc1: updated, " + unitB,
                                        "pc2: updated, " + kHardwareAddresses[1]};
        for (const std::string& outcome : outcomes)
            EXPECT_TRUE(report.waitForLine(announced(outcome), 60s)) << outcome << "\n" << report.text();
        const auto pc1 = rowOf(awaitRowsDone(), "pc1");
        ASSERT_TRUE(pc1);
        EXPECT_EQ(pc1->address.name, unitB);
        EXPECT_EQ(pc1->state.name, kDone);
        ASSERT_NO_FATAL_FAILURE(stopLine());
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }

    const std::filesystem::path log = logPath();
    ASSERT_FALSE(log.empty()) << "no single line-*.csv in " << recordFolder();
    std::vector<std::vector<std::string>> pc1Rows;
    for (const auto& row : readCsvFile(log)) {
        if (row[1] != "pc1")
            continue;
        pc1Rows.emplace_back(row.begin() + 2, row.begin() + 7);
        EXPECT_NE(readText(row[11]).find("# the adapter's hardware address: " + row[2]), std::string::npos) << row[11];
    }
    EXPECT_EQ(pc1Rows, (std::vector<std::vector<std::string>>{{unitA, "firmware", "10.00.FE", "failed", "6"},
                                                              {unitB, "firmware", "10.00.FE", "updated", "0"}}))
        << readText(log);
    adapters.back()->stop();
    EXPECT_EQ(adapters.back()->receivedImage(), expectedTransfer(image)) << adapters.back()->logText();
}

// The window's line holds its interfaces: zenvar-flash is refused there, with the
// window named, until the line has stopped.
TEST_F(StationWindowInPrivateNetwork, ItsLineHoldsItsInterfacesUntilItStops)
{
    const std::vector<std::string> version{ZENVAR_FLASH_PATH, "--no-record", "--interface", "pc1", "version"};
    try {
        startLineOnBothPlaces();
        ASSERT_NO_FATAL_FAILURE(awaitUpdates());
        for (const std::vector<std::string>& other :
             {version, std::vector<std::string>{ZENVAR_FLASH_PATH, "--no-record", "--interface", "pc1", "line",
                                                imagePath().string()}}) {
            const RunResult refused = run(network->inPc(other));
            EXPECT_EQ(refused.exitCode, 1) << refused.output;
            EXPECT_TRUE(refused.output.starts_with("zenvar-flash: pc1 is in use by zenvar-station (process "))
                << refused.output;
        }
        ASSERT_NO_FATAL_FAILURE(stopLine());
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    const RunResult after = run(network->inPc(version));
    EXPECT_EQ(after.exitCode, 0) << after.output;
    EXPECT_NE(after.output.find("10.00.FE"), std::string::npos) << after.output;
}

// SIGTERM (a service manager, a shutdown) while a unit is being updated: the update
// stops as after the second Stop, with the abort command, its row is written, and
// the program ends.
TEST_F(StationWindowInPrivateNetwork, SigtermStopsTheRunningUpdateAsTheSecondStopDoes)
{
    // pc1's unit answers slowly, so that its update still runs when the signal comes.
    adapters[0]->stop();
    adapters[0].reset();
    adapters[0] = std::make_unique<AdapterProcess>(network->inAdapter(0), std::vector<std::string>{"--delay", "150"},
                                                   folder.file("unit1"));
    try {
        startLineOnBothPlaces();
        ASSERT_TRUE(adapters[0]->waitForCommand("<data block 5>", 60s)) << adapters[0]->logText();
        const std::optional<pid_t> station = processIn(network->pcSide(), ZENVAR_STATION_PATH);
        ASSERT_TRUE(station);
        ::kill(*station, SIGTERM);
        ASSERT_TRUE(report.waitForLine([](const ReportLine& line) { return line[0] == "ended"; }, 30s))
            << report.text() << desktop->programOutput();
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    adapters[0]->stop();
    EXPECT_EQ(adapters[0]->commands().back(), "Q") << adapters[0]->logText();
    const std::filesystem::path log = logPath();
    ASSERT_FALSE(log.empty()) << "no single line-*.csv in " << recordFolder();
    const CsvRows rows = readCsvFile(log);
    const auto pc1 = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row[1] == "pc1"; });
    ASSERT_NE(pc1, rows.end()) << readText(log);
    EXPECT_EQ((*pc1)[5], "failed");
    EXPECT_EQ((*pc1)[6], "130");
}

using StationScreenReaderInPrivateNetwork = StationWindowTest;

TEST_F(StationScreenReaderInPrivateNetwork, ReadsEveryControlAndHearsEachUnitsOutcome)
{
    try {
        // What a screen reader meets before the line runs, in the window's order: a
        // label names the box after it, the buttons' names have no "&", each place's
        // check box says its interface and address; no row is there yet, nor a check
        // box of an unused slot, hidden or not.
        const std::string defaultLog = report.readAgain().at(10).text;
        const std::vector<Heard> settings = {
            {"label", "Firmware file:", "Firmware file:", "text", ""},
            {"text", "Firmware file:", "", "", ""},
            {"push button", "Browse...", "", "", ""},
            {"label", "Places:", "Places:", "", ""},
            {"check box", "pc1  192.168.4.2/24", "", "", ""},
            {"check box", "pc2  192.168.4.2/24", "", "", ""},
            {"push button", "Refresh", "", "", ""},
            {"label", "Skip units that already run version", "Skip units that already run version", "text", ""},
            {"text", "Skip units that already run version", "", "", ""},
            {"label", "Log file:", "Log file:", "text", ""},
            {"text", "Log file:", defaultLog, "", ""},
            {"push button", "Start", "", "", ""},
            {"push button", "Stop", "", "", ""},
            {"label", "Place", "Place", "", ""},
            {"label", "Hardware address", "Hardware address", "", ""},
            {"label", "State", "State", "", ""},
            {"label", "Progress", "Progress", "", ""},
        };
        EXPECT_TRUE(defaultLog.starts_with((recordFolder() / "line-").string())) << defaultLog;
        std::vector<Heard> expected = settings;
        expected.insert(expected.end(), {{"label", "", "", "", ""}, {"status bar", "", "", "", ""}});
        EXPECT_EQ(report.readAgain(), expected);

        // The path as a screen reader's "set text" puts it in the box: the line runs on it.
        startLineOnBothPlaces(PathEntered::SetByScreenReader);
        ASSERT_NO_FATAL_FAILURE(awaitUpdates());
        // Each unit's outcome is announced: its place, the outcome, its hardware address.
        for (int place : {0, 1}) {
            const std::string outcome =
                StationNetwork::pcInterface(place) + ": updated, " + kHardwareAddresses[std::size_t(place)];
            EXPECT_TRUE(report.waitForLine(announced(outcome), 30s)) << outcome << "\n" << report.text();
        }
        ASSERT_NO_FATAL_FAILURE(stopLine());

        // After the line: the settings as typed and ticked, a row per place whose
        // interface names its bar and whose state says it has stopped, the bars'
        // values, the totals and the status line.
        std::vector<Heard> objects = report.readAgain();
        expected = settings;
        expected[1].text = imagePath().string();
        for (int place : {0, 1}) {
            const std::string interfaceName = StationNetwork::pcInterface(place);
            const std::string& address = kHardwareAddresses[std::size_t(place)];
            expected.insert(expected.end(), {{"label", interfaceName, interfaceName, "progress bar", ""},
                                             {"label", address, address, "", ""},
                                             {"label", kDoneStopped, kDoneStopped, "", ""},
                                             {"progress bar", interfaceName, "", "", "100"}});
        }
        // The rate in the totals depends on the machine's speed; the rest does not.
        const std::string totalsStart = "Updated: 2   Failed: 0   Skipped: 0   Units per hour: ";
        const std::string totalsEnd = "   Log: " + defaultLog;
        ASSERT_GE(objects.size(), 2u);
        Heard& totals = objects[objects.size() - 2];
        EXPECT_TRUE(totals.name.starts_with(totalsStart) && totals.name.ends_with(totalsEnd)) << totals.name;
        totals.name = totals.text = "(totals)";
        expected.insert(expected.end(),
                        {{"label", "(totals)", "(totals)", "", ""}, {"status bar", kStopped, kStopped, "", ""}});
        EXPECT_EQ(objects, expected);
        desktop->keepScreenshot();
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
}

}  // namespace
