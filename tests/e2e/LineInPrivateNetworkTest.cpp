// The production line: zenvar-flash line as an unprivileged user in a PC namespace
// with one interface per place, every unit at 192.168.4.1. Units come and go as a
// bench plays them: a power cycle stops the simulated adapter and takes its link
// down, a new unit comes back with another hardware address. Each unit gets
// detection probes, then exactly a single update's exchange, then probes; the log's
// rows, read back as CSV, tell what each unit got.

#include "JsonLines.h"
#include "PrivateNetworkTest.h"
#include "support/CsvReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <map>
#include <sstream>

namespace {

using namespace e2e;
using json = nlohmann::json;

const std::string kUpdateMode = "AT+MCUFIRMWARE=\r\n";

class Line : public ::testing::Test {
protected:
    void SetUp() override
    {
        try {
            network.emplace(2, false);
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
        // The line runs as nobody: it reads the image, and writes its log and records here.
        std::filesystem::permissions(folder.path(), std::filesystem::perms::all, std::filesystem::perm_options::add);
        writeBytes(imagePath(), image);
        std::filesystem::permissions(imagePath(), std::filesystem::perms::all, std::filesystem::perm_options::add);
        std::filesystem::create_directory(folder.file("state"));
        std::filesystem::permissions(folder.file("state"), std::filesystem::perms::all,
                                     std::filesystem::perm_options::add);
        // No unit stands at either place yet. A link that goes down also empties the
        // PC's neighbour table for it, as a unit switched off does.
        for (int place : {0, 1})
            runOrThrow({"ip", "-n", network->adapterSide(place), "link", "set", "adapter", "down"});
    }

    std::filesystem::path imagePath() const { return folder.file("SAMPLE.ZNVF"); }
    std::filesystem::path logPath() const { return folder.file("line.csv"); }
    std::filesystem::path outputPath() const { return folder.file("line.out"); }

    void startLine(const std::vector<std::string>& options)
    {
        std::vector<std::string> argv{ZENVAR_FLASH_PATH, "--interface", "pc1", "--interface", "pc2", "--log",
                                      logPath().string(), "--json"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"line", imagePath().string()});
        line.emplace(network->inPcAsUser(argv),
                     ChildOptions{outputPath(), {"XDG_STATE_HOME=" + folder.file("state").string()}});
    }

    // A unit powered on at place i (from 0) with its hardware address: the adapter
    // side takes the address, its link comes up and the simulated adapter starts.
    void powerOn(int place, const std::string& hardwareAddress, const std::vector<std::string>& options)
    {
        const std::string& side = network->adapterSide(place);
        runOrThrow({"ip", "-n", side, "link", "set", "adapter", "address", hardwareAddress});
        runOrThrow({"ip", "-n", side, "link", "set", "adapter", "up"});
        const auto unitFolder = folder.file("unit" + std::to_string(units.size() + 1));
        std::filesystem::create_directory(unitFolder);
        units.push_back(std::make_unique<AdapterProcess>(network->inAdapter(place), options, unitFolder));
        current[place] = units.back().get();
    }

    // The unit at place i is switched off: its adapter stops and its link goes down.
    void switchOff(int place)
    {
        current.at(place)->stop();
        runOrThrow({"ip", "-n", network->adapterSide(place), "link", "set", "adapter", "down"});
    }

    // The same, and then the place sees it gone, as it would an operator's slower hands.
    void powerOff(int place)
    {
        const std::string gone = StationNetwork::pcInterface(place) + ": waiting";
        const auto seenBefore = occurrences(gone);
        switchOff(place);
        awaitMore(gone, seenBefore);
    }

    // Waits until the line's output holds text more often than seenBefore.
    void awaitMore(const std::string& text, std::size_t seenBefore) const
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (occurrences(text) <= seenBefore) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "no more \"" << text << "\":\n" << readText(outputPath());
                return;
            }
            std::this_thread::sleep_for(50ms);
        }
    }

    // The log's rows without their header, each as its columns interface to
    // exitStatus; every unit's record names it by the row's hardware address.
    std::vector<std::vector<std::string>> loggedUnits() const
    {
        const CsvRows rows = readCsvFile(logPath());
        std::vector<std::vector<std::string>> units;
        for (std::size_t row = 1; row < rows.size(); ++row) {
            units.emplace_back(rows[row].begin() + 1, rows[row].begin() + 7);
            EXPECT_NE(readText(rows[row][11]).find("# the adapter's hardware address: " + rows[row][2]),
                      std::string::npos)
                << "row " << row << ": " << rows[row][11];
        }
        return units;
    }

    std::size_t occurrences(const std::string& text) const
    {
        const std::string output = readText(outputPath());
        std::size_t count = 0;
        for (std::size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
            ++count;
        return count;
    }

    // The JSON lines the line has written so far.
    std::vector<json> outputLines() const { return jsonLines(readText(outputPath())); }

    // Waits until the line reports the unit's outcome, and returns its line.
    json awaitUnit(const std::string& hardwareAddress, const std::string& outcome, std::chrono::seconds timeout = 60s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const json& unit : outputLines()) {
                if (unit.value("hardwareAddress", json()) == hardwareAddress && unit["outcome"] == outcome)
                    return unit;
            }
            if (line->poll())
                break;
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "no " << outcome << " for " << hardwareAddress << ":\n" << readText(outputPath());
        return json();
    }

    // Waits for the unit's adapter to be probed again after what it heard so far.
    void awaitProbes(const AdapterProcess& unit, int probes)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto heard = unit.commands();
            if (std::count(heard.begin(), heard.end(), "I1.") >= probes)
                return;
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "not probed " << probes << " times:\n" << unit.logText();
    }

    int endLine(int interrupts)
    {
        for (int i = 0; i < interrupts; ++i) {
            ::kill(line->pid(), SIGINT);
            std::this_thread::sleep_for(100ms);
        }
        const std::optional<int> status = line->wait(60s);
        if (!status || !WIFEXITED(*status)) {
            ADD_FAILURE() << "the line did not end:\n" << readText(outputPath());
            return -1;
        }
        return WEXITSTATUS(*status);
    }

    // What a unit's adapter heard: probes of detection commands only, then exactly
    // one update's exchange (its own detection included), then probes only.
    static void expectProbesUpdateProbes(const std::vector<std::string>& heard, const std::vector<std::string>& update)
    {
        const auto mode = std::find(heard.begin(), heard.end(), kUpdateMode);
        ASSERT_NE(mode, heard.end());
        const auto updateStart = mode - (std::find(update.begin(), update.end(), kUpdateMode) - update.begin());
        ASSERT_GE(updateStart - heard.begin(), 0);
        ASSERT_GE(heard.end() - updateStart, std::ptrdiff_t(update.size()));
        EXPECT_EQ(std::vector<std::string>(updateStart, updateStart + std::ptrdiff_t(update.size())), update);
        expectProbesOnly({heard.begin(), updateStart});
        expectProbesOnly({updateStart + std::ptrdiff_t(update.size()), heard.end()});
    }

    static void expectProbesOnly(const std::vector<std::string>& heard)
    {
        for (const std::string& command : heard)
            EXPECT_TRUE(command == "." || command == "I1." || command == "AT+MCUFIRMWARE?\r\n") << command;
    }

    TempDir folder;
    const std::vector<std::uint8_t> image = sim::sampleImage();
    std::optional<StationNetwork> network;
    std::optional<Child> line;
    std::vector<std::unique_ptr<AdapterProcess>> units;
    std::map<int, AdapterProcess*> current;
};

TEST_F(Line, UnitsComeAndGoAndEachIsUpdatedOnceAsTheLogTells)
{
    startLine({"--skip-version", "20.00.FE"});
    const int blocks = expectedBlocks(image);

    // pc1: a unit in its boot loader is updated.
    powerOn(0, "02:00:00:00:01:0a", {"--bootloader"});
    awaitUnit("02:00:00:00:01:0a", "completed");
    // pc2: a unit that runs the version to skip is skipped.
    powerOn(1, "02:00:00:00:02:0a", {"--firmware-version", "2000"});
    awaitUnit("02:00:00:00:02:0a", "skipped");
    // pc1: a new unit fails its checksum, is power-cycled and then updated.
    powerOff(0);
    powerOn(0, "02:00:00:00:01:0b", {"--wrong-checksum-at-block", "3"});
    awaitUnit("02:00:00:00:01:0b", "transfer-failed");
    awaitProbes(*current[0], 2);
    powerOff(0);
    powerOn(0, "02:00:00:00:01:0b", {});
    awaitUnit("02:00:00:00:01:0b", "completed");
    // pc2: the interface loses its address, then its link, between two units.
    powerOff(1);
    runOrThrow({"ip", "-n", network->pcSide(), "address", "del", "192.168.4.2/24", "dev", "pc2"});
    std::this_thread::sleep_for(1500ms);
    runOrThrow({"ip", "-n", network->pcSide(), "address", "add", "192.168.4.2/24", "dev", "pc2"});
    powerOn(1, "02:00:00:00:02:0b", {"--simple-bus"});
    awaitUnit("02:00:00:00:02:0b", "completed");
    // pc1: the updated unit powered on again is not updated again.
    powerOff(0);
    powerOn(0, "02:00:00:00:01:0b", {});
    awaitProbes(*current[0], 3);

    EXPECT_EQ(endLine(1), 0) << readText(outputPath());
    for (auto& [place, unit] : current)
        unit->stop();

    const std::vector<std::vector<std::string>> updates{
        detectionCommands(true) + transferCommands(blocks),
        {},  // skipped
        detectionCommands(false) + abortedTransferCommands(3),
        detectionCommands(false) + transferCommands(blocks),
        detectionCommands(false) + transferCommands(blocks),
        {},  // updated before
    };
    ASSERT_EQ(units.size(), updates.size());
    for (std::size_t unit = 0; unit < units.size(); ++unit) {
        SCOPED_TRACE("unit " + std::to_string(unit + 1) + "\n" + units[unit]->logText());
        if (updates[unit].empty())
            expectProbesOnly(units[unit]->commands());
        else
            expectProbesUpdateProbes(units[unit]->commands(), updates[unit]);
    }
    EXPECT_TRUE(units[3]->receivedImage() == expectedTransfer(image));

    // The log: a row per outcome, in the order they came.
    const CsvRows rows = readCsvFile(logPath());
    ASSERT_EQ(rows.size(), 6u) << readText(logPath());
    const std::vector<std::vector<std::string>> expected{
        {"pc1", "02:00:00:00:01:0a", "bootloader", "", "updated", "0"},
        {"pc2", "02:00:00:00:02:0a", "firmware", "20.00.FE", "skipped", "0"},
        {"pc1", "02:00:00:00:01:0b", "firmware", "10.00.FE", "failed", "6"},
        {"pc1", "02:00:00:00:01:0b", "firmware", "10.00.FE", "updated", "0"},
        {"pc2", "02:00:00:00:02:0b", "firmware", "10.00.FE", "updated", "0"},
    };
    for (std::size_t row = 1; row < rows.size(); ++row) {
        EXPECT_EQ(std::vector<std::string>(rows[row].begin() + 1, rows[row].begin() + 7), expected[row - 1])
            << "row " << row;
        EXPECT_EQ(rows[row][9], imagePath().string());
        EXPECT_EQ(rows[row][10].size(), rows[row][5] == "skipped" ? 0u : 64u) << "nothing is sent to a skipped unit";
        if (rows[row][5] != "skipped") {
            // The unit's record names it by its hardware address.
            EXPECT_NE(readText(rows[row][11]).find("# the adapter's hardware address: " + rows[row][2]),
                      std::string::npos)
                << rows[row][11];
        }
    }
    const json summary = outputLines().back();
    EXPECT_EQ(summary["updated"], 3);
    EXPECT_EQ(summary["failed"], 1);
    EXPECT_EQ(summary["skipped"], 1);
}

// A unit is the one that answered the probe. Unit A's replies take 40 ms; a second
// into its update it is switched off and unit B, with another hardware address, put
// in its place: A's update fails and is logged as A's, B is updated as itself.
TEST_F(Line, AUnitSwappedMidUpdateHasItsFailedRowAndTheNextIsUpdatedAsItself)
{
    startLine({});
    const std::string unitA = "02:00:00:00:01:0a";
    const std::string unitB = "02:00:00:00:01:0b";
    powerOn(0, unitA, {"--delay", "40"});
    ASSERT_TRUE(current[0]->waitForCommand("<data block 5>", 30s)) << current[0]->logText();
    switchOff(0);
    network->awaitLinkLost(0);
    powerOn(0, unitB, {});
    awaitUnit(unitB, "completed");
    EXPECT_EQ(endLine(1), 0) << readText(outputPath());
    current[0]->stop();

    EXPECT_EQ(loggedUnits(), (std::vector<std::vector<std::string>>{
                                 {"pc1", unitA, "firmware", "10.00.FE", "failed", "6"},
                                 {"pc1", unitB, "firmware", "10.00.FE", "updated", "0"}}))
        << readText(logPath());
    EXPECT_TRUE(units[1]->receivedImage() == expectedTransfer(image));
}

// The unit's adapter takes another hardware address a second into its update, and
// says so at once: from then on it is another unit, updated again, and the update
// under way is logged under the address the probe saw, however it ended.
TEST_F(Line, AnAddressChangedMidUpdateIsLoggedUnderTheAddressTheProbeSaw)
{
    const std::string& side = network->adapterSide(0);
    runOrThrow({"ip", "netns", "exec", side, "sysctl", "-qw", "net.ipv4.conf.adapter.arp_notify=1"});
    startLine({});
    const std::string before = "02:00:00:00:01:0a";
    const std::string after = "02:00:00:00:01:0c";
    powerOn(0, before, {"--delay", "40"});
    ASSERT_TRUE(current[0]->waitForCommand("<data block 5>", 30s)) << current[0]->logText();
    runOrThrow({"ip", "-n", side, "link", "set", "adapter", "address", after});
    awaitUnit(after, "completed");
    EXPECT_EQ(endLine(1), 0) << readText(outputPath());
    current[0]->stop();

    const std::vector<std::vector<std::string>> logged = loggedUnits();
    ASSERT_EQ(logged.size(), 2u) << readText(logPath());
    EXPECT_EQ(logged[0][1], before) << readText(logPath());
    EXPECT_TRUE(logged[0][4] == "updated" || logged[0][4] == "failed") << logged[0][4];
    EXPECT_EQ(logged[1], (std::vector<std::string>{"pc1", after, "firmware", "10.00.FE", "updated", "0"}));
}

// The PC side of a place's cable deleted and made again with the same name, as
// unplugging a USB dongle and plugging it in again does: the place says its
// interface is gone, comes back by itself with the interface's new index, knows the
// unit updated before and knows the next one by its hardware address.
TEST_F(Line, ADongleUnpluggedAndPluggedInAgainIsFollowedByItsName)
{
    startLine({});
    const std::string unitA = "02:00:00:00:01:0a";
    const std::string unitB = "02:00:00:00:01:0b";
    powerOn(0, unitA, {});
    awaitUnit(unitA, "completed");
    const std::string done = "pc1: " + unitA + ": done, turn power off";
    const auto doneBefore = occurrences(done);
    network->unplug(0);
    awaitMore("pc1: no interface pc1", 0);
    network->plugIn(0, unitA);
    awaitMore(done, doneBefore);
    switchOff(0);
    powerOn(0, unitB, {});
    awaitUnit(unitB, "completed");
    EXPECT_EQ(endLine(1), 0) << readText(outputPath());
    current[0]->stop();

    const int blocks = expectedBlocks(image);
    expectProbesUpdateProbes(units[0]->commands(), detectionCommands(false) + transferCommands(blocks));
    EXPECT_EQ(loggedUnits(), (std::vector<std::vector<std::string>>{
                                 {"pc1", unitA, "firmware", "10.00.FE", "updated", "0"},
                                 {"pc1", unitB, "firmware", "10.00.FE", "updated", "0"}}))
        << readText(logPath());
}

// Replies that take 200 ms, well within detection's own waits: the unit is noticed
// and updated once.
TEST_F(Line, AUnitWithSlowRepliesIsNoticedAndUpdatedOnce)
{
    startLine({});
    powerOn(0, "02:00:00:00:01:0a", {"--delay", "200"});
    awaitUnit("02:00:00:00:01:0a", "completed", 120s);
    EXPECT_EQ(endLine(1), 0) << readText(outputPath());
    current[0]->stop();
    const int blocks = expectedBlocks(image);
    expectProbesUpdateProbes(current[0]->commands(), detectionCommands(false) + transferCommands(blocks));
}

TEST_F(Line, CtrlCOnceLetsTheRunningUpdateFinish)
{
    startLine({});
    powerOn(0, "02:00:00:00:01:0a", {"--delay", "20"});
    ASSERT_TRUE(current[0]->waitForCommand("<data block 5>", 30s)) << current[0]->logText();
    EXPECT_EQ(endLine(1), 0) << readText(outputPath());
    current[0]->stop();
    const int blocks = expectedBlocks(image);
    expectProbesUpdateProbes(current[0]->commands(), detectionCommands(false) + transferCommands(blocks));
    // Told once, however long the running update takes to finish.
    const std::string told = readText(outputPath());
    const auto stopping = told.find("Stopping: no new unit is started");
    EXPECT_NE(stopping, std::string::npos) << told;
    EXPECT_EQ(told.find("Stopping:", stopping + 1), std::string::npos) << told;
}

TEST_F(Line, CtrlCTwiceAbortsAfterAConfirmedBlock)
{
    startLine({});
    // Slow replies keep both transfers going until both are interrupted.
    powerOn(0, "02:00:00:00:01:0a", {"--delay", "150"});
    powerOn(1, "02:00:00:00:02:0a", {"--delay", "150", "--simple-bus"});
    for (int place : {0, 1})
        ASSERT_TRUE(current[place]->waitForCommand("<data block 5>", 30s)) << current[place]->logText();
    EXPECT_EQ(endLine(2), 130) << readText(outputPath());
    for (int place : {0, 1}) {
        current[place]->stop();
        const auto heard = current[place]->commands();
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), "Q") << current[place]->logText();
    }
    const CsvRows rows = readCsvFile(logPath());
    ASSERT_EQ(rows.size(), 3u) << readText(logPath()) << readText(outputPath());
    EXPECT_EQ(rows[1][6], "130");
}

// A line holds its interfaces: every other program that would talk through one of
// them is refused, for root as for the line's own user, by the interface's name or
// its index, and names the line; the unit gets one update only.
TEST_F(Line, AnInterfaceOfTheLineIsRefusedToEveryOtherProgram)
{
    startLine({});
    powerOn(0, "02:00:00:00:01:0a", {"--delay", "20"});
    ASSERT_TRUE(current[0]->waitForCommand("<data block 5>", 30s)) << current[0]->logText();
    const std::string shown = runOrThrow({"ip", "-n", network->pcSide(), "-o", "link", "show", "dev", "pc1"});
    const std::string index = shown.substr(0, shown.find(':'));
    const std::string refusal =
        "zenvar-flash: pc1 is in use by zenvar-flash line (process " + std::to_string(line->pid()) + ")\n";
    const std::string flash = ZENVAR_FLASH_PATH, imageFile = imagePath().string();
    const std::vector<std::vector<std::string>> others{
        network->inPc({flash, "--no-record", "--interface", "pc1", "update", imageFile}),
        network->inPcAsUser({flash, "--no-record", "--interface", index, "update", imageFile}),
        network->inPcAsUser({flash, "--no-record", "--interface", "pc1", "--interface", "pc2", "version"}),
        network->inPcAsUser({flash, "--no-record", "--interface", "pc1", "detect"}),
        network->inPcAsUser({flash, "--no-record", "--interface", "pc1", "line", imageFile}),
    };
    for (const std::vector<std::string>& other : others) {
        const RunResult refused = run(other);
        EXPECT_EQ(refused.exitCode, 1) << ::testing::PrintToString(other) << refused.output;
        EXPECT_EQ(refused.output, refusal) << ::testing::PrintToString(other);
    }
    // scan leaves it alone, and says who holds it.
    const RunResult scanned = run(network->inPcAsUser({flash, "--no-record", "--interface", "pc1", "scan"}));
    EXPECT_NE(scanned.output.find("pc1  192.168.4.2/24  in use by zenvar-flash line (process " +
                                  std::to_string(line->pid()) + "); nothing sent\n"),
              std::string::npos)
        << scanned.output;

    EXPECT_EQ(endLine(1), 0) << readText(outputPath());
    current[0]->stop();
    expectProbesUpdateProbes(current[0]->commands(),
                             detectionCommands(false) + transferCommands(expectedBlocks(image)));
}

// The last row of the log: the unit that a stop interrupted, its record finished.
void expectInterruptedLastRow(const std::filesystem::path& logPath, const std::string& hardwareAddress)
{
    const CsvRows rows = readCsvFile(logPath);
    ASSERT_GE(rows.size(), 2u) << readText(logPath);
    const std::vector<std::string>& row = rows.back();
    EXPECT_EQ(row[2], hardwareAddress);
    EXPECT_EQ(row[5], "failed");
    EXPECT_EQ(row[6], "130");
    const std::string record = readText(row[11]);
    EXPECT_NE(record.find("\noutcome: interrupted\n"), std::string::npos) << record;
    EXPECT_TRUE(record.ends_with("exit status: 130\n")) << record;
}

// What a service manager (SIGTERM) and a terminal that closes (SIGHUP) send: each
// stops the running update as the second Ctrl+C does, after the block on its way
// and with the abort command; its row and its record are written, and the line
// ends with the signal's status.
TEST_F(Line, SigtermAndSighupStopTheRunningUpdateAsTheSecondCtrlCDoes)
{
    // One unit, powered on again for the second line.
    const std::string unit = "02:00:00:00:01:0a";
    for (const auto& [signal, status] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        startLine({});
        powerOn(0, unit, {"--delay", "20"});
        ASSERT_TRUE(current[0]->waitForCommand("<data block 5>", 30s))
            << current[0]->logText() << readText(outputPath());
        ::kill(line->pid(), signal);
        const std::optional<int> ended = line->wait(60s);
        ASSERT_TRUE(ended && WIFEXITED(*ended)) << readText(outputPath());
        EXPECT_EQ(WEXITSTATUS(*ended), status) << readText(outputPath());
        current[0]->stop();
        runOrThrow({"ip", "-n", network->adapterSide(0), "link", "set", "adapter", "down"});
        const std::vector<std::string> heard = current[0]->commands();
        ASSERT_GE(heard.size(), 2u);
        EXPECT_EQ(heard.back(), "Q") << current[0]->logText();
        EXPECT_TRUE(heard[heard.size() - 2].starts_with("<data block ")) << current[0]->logText();
        expectInterruptedLastRow(logPath(), unit);
        EXPECT_EQ(outputLines().back()["exitStatus"], status);
    }
}

// `zenvar-flash line ... | head -1`: head ends after the first unit's line, and the
// line's next one, when the next unit ends, finds its output closed. That stops the
// update still running as the second Ctrl+C does, and the line ends with SIGPIPE's
// status; the unit whose line could not be written is in the log all the same.
TEST_F(Line, AReaderOfItsOutputThatGoesAwayStopsItAsTheSecondCtrlCDoes)
{
    const std::filesystem::path first = folder.file("first.txt"), status = folder.file("status.txt");
    const std::string script = std::string(ZENVAR_FLASH_PATH) + " --interface pc1 --interface pc2 --log '" +
                               logPath().string() + "' --json line '" + imagePath().string() + "' | head -1 > '" +
                               first.string() + "'; echo ${PIPESTATUS[0]} > '" + status.string() + "'";
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all, std::filesystem::perm_options::add);
    line.emplace(network->inPcAsUser({"bash", "-c", script}),
                 ChildOptions{outputPath(), {"XDG_STATE_HOME=" + folder.file("state").string()}});
    powerOn(0, "02:00:00:00:01:0a", {});
    ASSERT_TRUE(current[0]->waitForCommand("X", 30s)) << current[0]->logText() << readText(outputPath());
    powerOff(0);
    // Replies slow enough that its update still runs when the next unit at pc1 ends.
    powerOn(1, "02:00:00:00:02:0a", {"--delay", "150"});
    ASSERT_TRUE(current[1]->waitForCommand("<data block 2>", 30s)) << current[1]->logText();
    powerOn(0, "02:00:00:00:01:0b", {});
    const std::optional<int> ended = line->wait(60s);
    ASSERT_TRUE(ended && WIFEXITED(*ended)) << readText(outputPath());
    EXPECT_EQ(readText(status), "141\n") << readText(outputPath());
    EXPECT_EQ(json::parse(readText(first))["hardwareAddress"], "02:00:00:00:01:0a");
    for (auto& [place, unit] : current)
        unit->stop();
    EXPECT_EQ(current[1]->commands().back(), "Q") << current[1]->logText();
    const CsvRows rows = readCsvFile(logPath());
    ASSERT_EQ(rows.size(), 4u) << readText(logPath());
    EXPECT_EQ(rows[2][2], "02:00:00:00:01:0b");
    EXPECT_EQ(rows[2][5], "updated");
    expectInterruptedLastRow(logPath(), "02:00:00:00:02:0a");
}

TEST_F(Line, VersionAndDetectTellTheAdaptersHardwareAddress)
{
    powerOn(1, "02:00:00:00:02:0c", {});
    const std::vector<std::string> throughPc2{ZENVAR_FLASH_PATH, "--no-record", "--interface", "pc2"};
    const RunResult asJson = run(network->inPcAsUser(throughPc2 + std::vector<std::string>{"--quiet", "--json", "version"}));
    ASSERT_EQ(asJson.exitCode, 0) << asJson.output;
    EXPECT_EQ(json::parse(asJson.output)["hardwareAddress"], "02:00:00:00:02:0c") << asJson.output;
    const RunResult asText = run(network->inPcAsUser(throughPc2 + std::vector<std::string>{"version"}));
    EXPECT_NE(asText.output.find("The adapter's MAC address: 02:00:00:00:02:0c"), std::string::npos) << asText.output;
    const RunResult detected = run(network->inPcAsUser(throughPc2 + std::vector<std::string>{"detect"}));
    EXPECT_NE(detected.output.find("  MAC address:     02:00:00:00:02:0c\n"), std::string::npos) << detected.output;
}

TEST_F(Line, TheBatchEndsTheLine)
{
    startLine({"--units", "2"});
    powerOn(0, "02:00:00:00:01:0a", {});
    powerOn(1, "02:00:00:00:02:0a", {});
    const std::optional<int> status = line->wait(60s);
    ASSERT_TRUE(status && WIFEXITED(*status)) << readText(outputPath());
    EXPECT_EQ(WEXITSTATUS(*status), 0) << readText(outputPath());
    EXPECT_EQ(outputLines().back()["updated"], 2);
}

TEST_F(Line, ALogDeletedIsMadeAgainAndARowThatCannotBeWrittenIsSaidEvenQuietAndFailsTheLine)
{
    startLine({"--quiet", "--units", "3"});
    powerOn(0, "02:00:00:00:01:0a", {});
    awaitUnit("02:00:00:00:01:0a", "completed");
    // Deleted while the line runs: the next row makes it again, with its header.
    std::filesystem::remove(logPath());
    powerOn(1, "02:00:00:00:02:0a", {});
    awaitUnit("02:00:00:00:02:0a", "completed");
    const CsvRows madeAgain = readCsvFile(logPath());
    ASSERT_EQ(madeAgain.size(), 2u) << readText(logPath());
    EXPECT_EQ(madeAgain[0][0], "time");
    EXPECT_EQ(madeAgain[1][2], "02:00:00:00:02:0a");
    // A folder in its place: the next row goes nowhere, and says so.
    std::filesystem::remove(logPath());
    std::filesystem::create_directory(logPath());
    // Quiet, the line does not say when the place sees its unit go: the next unit simply answers.
    current.at(0)->stop();
    runOrThrow({"ip", "-n", network->adapterSide(0), "link", "set", "adapter", "down"});
    powerOn(0, "02:00:00:00:01:0b", {});
    const std::optional<int> status = line->wait(60s);
    ASSERT_TRUE(status && WIFEXITED(*status)) << readText(outputPath());
    EXPECT_EQ(WEXITSTATUS(*status), 1) << readText(outputPath());

    const std::string told = readText(outputPath());
    EXPECT_EQ(occurrences("zenvar-flash: the production log " + logPath().string() +
                          " was gone; it is made again, with its header\n"),
              1u)
        << told;
    EXPECT_EQ(occurrences("zenvar-flash: the production log cannot take a row: " + logPath().string() +
                          ": not a regular file\n"),
              1u)
        << told;
    const json summary = outputLines().back();
    EXPECT_EQ(summary["updated"], 3) << told;
    EXPECT_EQ(summary["notLogged"], 1) << told;
    EXPECT_EQ(summary["rowsWaiting"], 0) << told;
    EXPECT_EQ(summary["exitStatus"], 1) << told;
}

}  // namespace
