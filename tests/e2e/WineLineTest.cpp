// The Windows build under Wine inside a station's PC namespace, two adapters at
// 192.168.4.1 behind pc1 and pc2, each side with a hardware address of its own.
// Wine lists the namespace's interfaces under their Linux names and reads the
// namespace's neighbour table for GetIpNetTable2, so the line, version and the
// neighbour lookup must tell each adapter's address as on Linux.

#include "JsonLines.h"
#include "TwoPlaceStationTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sstream>
#include <thread>

namespace {

using namespace e2e;
using json = nlohmann::json;

class WineLine : public TwoPlaceStationTest {
protected:
    std::filesystem::path logPath() const { return folder.file("line.csv"); }

    std::vector<std::string> lineArguments() const
    {
        return {"--interface", "pc1", "--interface", "pc2", "--log", windowsPath(logPath()), "--json", "line",
                windowsPath(imagePath())};
    }

    std::vector<std::string> underWine(const std::string& program, const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> argv{WINE_RUN_PATH, WINE_TEMPLATE_PREFIX, program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return network->inPc(argv);
    }
};

// After an exchange through each interface, the table holds each adapter's address
// for 192.168.4.1 on that interface only; an address still being resolved (the
// kernel lists it with zeros) and one never asked for are unknown.
TEST_F(WineLine, TheNeighbourTableTellsEachInterfacesAdapter)
{
    startAdapters({});
    for (const std::string interfaceName : {"pc1", "pc2"}) {
        runOrThrow(network->inPc({ZENVAR_FLASH_PATH, "--no-record", "--quiet", "--interface", interfaceName,
                                  "version"}));
    }
    runOrThrow({"ip", "-n", network->pcSide(), "neigh", "add", "192.168.4.9", "dev", "pc1", "nud", "incomplete"});

    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"pc1", kAdapterAddress}, kHardwareAddresses[0]},
        {{"pc2", kAdapterAddress}, kHardwareAddresses[1]},
        {{"pc1", "192.168.4.9"}, "unknown"},
        {{"pc2", "192.168.4.7"}, "unknown"},
    };
    std::vector<std::string> arguments;
    std::string expected;
    for (const auto& [asked, answer] : cases) {
        arguments.insert(arguments.end(), asked.begin(), asked.end());
        expected += answer + "\r\n";
    }
    const RunResult result = run(underWine(NEIGHBOUR_LOOKUP_EXE_PATH, arguments), 120s);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, expected);
}

TEST_F(WineLine, VersionTellsTheAdaptersHardwareAddress)
{
    startAdapters({});
    const RunResult result =
        run(underWine(ZENVAR_FLASH_EXE_PATH, {"--no-record", "--interface", "pc2", "--quiet", "--json", "version"}), 120s);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::vector<json> lines = jsonLines(result.output);
    ASSERT_EQ(lines.size(), 1u) << result.output;
    EXPECT_EQ(lines[0]["hardwareAddress"], kHardwareAddresses[1]) << result.output;
}

TEST_F(WineLine, UpdatesTwoUnitsThroughTwoInterfacesAndLogsThem)
{
    startAdapters({});
    const RunResult result = run(underWine(ZENVAR_FLASH_EXE_PATH, std::vector<std::string>{"--units", "2"} + lineArguments()), 120s);
    ASSERT_EQ(result.exitCode, 0) << result.output;

    std::vector<json> lines = jsonLines(result.output);
    ASSERT_EQ(lines.size(), 3u) << result.output;
    EXPECT_EQ(lines.back()["updated"], 2) << result.output;
    lines.pop_back();
    std::sort(lines.begin(), lines.end(), [](const json& a, const json& b) { return a["interface"] < b["interface"]; });
    for (int place : {0, 1}) {
        const json& unit = lines[std::size_t(place)];
        EXPECT_EQ(unit["outcome"], "completed") << unit;
        EXPECT_EQ(unit["interface"], StationNetwork::pcInterface(place)) << unit;
        EXPECT_EQ(unit["hardwareAddress"], kHardwareAddresses[std::size_t(place)]) << unit;
    }

    {
        SCOPED_TRACE(readText(logPath()));
        expectAnUpdatedUnitAtEachPlace(readCsvFile(logPath()), windowsPath(imagePath()));
    }

    for (auto& adapter : adapters) {
        adapter->stop();
        EXPECT_TRUE(adapter->receivedImage() == expectedTransfer(image)) << adapter->logText();
    }
}

// Wine turns the signal into the console's Ctrl+C, which its C runtime hands to the
// program's SIGINT handler: the first press finishes, the second aborts, as on Linux.
TEST_F(WineLine, CtrlCTwiceAbortsTheRunningUpdatesAfterTheirBlock)
{
    // Slow replies keep both transfers going until both are interrupted.
    startAdapters({"--delay", "150"});
    Child line(underWine(ZENVAR_FLASH_EXE_PATH, lineArguments()), {folder.file("line.out"), {}});
    for (auto& adapter : adapters)
        ASSERT_TRUE(adapter->waitForCommand("<data block 5>", 60s)) << adapter->logText();
    // Wine hears a signal to the program's Unix process as the console's Ctrl+C.
    const std::optional<pid_t> program = processIn(network->pcSide(), ZENVAR_FLASH_EXE_PATH);
    ASSERT_TRUE(program) << "no zenvar-flash.exe in " << network->pcSide();
    for (int press = 0; press < 2; ++press) {
        ::kill(*program, SIGINT);
        std::this_thread::sleep_for(500ms);
    }
    const std::optional<int> status = line.wait(60s);
    ASSERT_TRUE(status && WIFEXITED(*status)) << readText(folder.file("line.out"));
    EXPECT_EQ(WEXITSTATUS(*status), 130) << readText(folder.file("line.out"));
    EXPECT_NE(readText(folder.file("line.out")).find("Stopping the running updates after the block on its way."),
              std::string::npos);
    for (auto& adapter : adapters) {
        adapter->stop();
        const std::vector<std::string> heard = adapter->commands();
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), "Q") << adapter->logText();
    }
    const CsvRows rows = readCsvFile(logPath());
    ASSERT_EQ(rows.size(), 3u) << readText(logPath());
    EXPECT_EQ(rows[1][6], "130");
    EXPECT_EQ(rows[2][6], "130");
}

// A spreadsheet that holds the log so that no other program may open it neither
// stops the line nor loses a row: the rows wait, the line says how many, and they
// go in, in order, as soon as it lets go.
TEST_F(WineLine, RowsWaitWhileAnotherProgramHoldsTheLogAndGoInOnceItLetsGo)
{
    const std::filesystem::path output = folder.file("line.out");
    Child line(underWine(ZENVAR_FLASH_EXE_PATH, lineArguments()),
               {output, {"TMPDIR=" + folder.path().string()}});
    auto told = [&](const std::string& text) { return readText(output).find(text) != std::string::npos; };
    auto await = [&](const std::function<bool()>& done, const std::string& what) {
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline || line.poll())
                return ::testing::AssertionFailure() << "not " << what << ":\n" << readText(output);
            std::this_thread::sleep_for(100ms);
        }
        return ::testing::AssertionSuccess();
    };
    // The line has started once it made its log.
    ASSERT_TRUE(await([&] { return std::filesystem::exists(logPath()); }, "started"));

    // The other program runs in the line's Wine prefix, whose server enforces share modes.
    std::optional<pid_t> program;
    ASSERT_TRUE(await([&] { return (program = processIn(network->pcSide(), ZENVAR_FLASH_EXE_PATH)).has_value(); },
                      "running"));
    std::string prefix;
    std::vector<std::string> wineEnvironment;
    std::istringstream environment(readText("/proc/" + std::to_string(*program) + "/environ"));
    for (std::string variable; std::getline(environment, variable, '\0');) {
        if (variable.starts_with("WINEPREFIX="))
            prefix = variable.substr(variable.find('=') + 1);
        else if (variable.starts_with("TMPDIR="))
            wineEnvironment.push_back(variable);
    }
    ASSERT_FALSE(prefix.empty());
    const std::unique_ptr<Child> spreadsheet = holdFile(prefix, wineEnvironment, windowsPath(logPath()), "none");

    startAdapters({});
    ASSERT_TRUE(await([&] { return told("log in use by another program: 2 rows waiting"); }, "waiting"));
    EXPECT_EQ(readCsvFile(logPath()).size(), 0u) << "a row went into the held log";
    spreadsheet->stop();
    ASSERT_TRUE(await([&] { return told("log free again: the rows that waited are in it"); }, "free again"));
    {
        SCOPED_TRACE(readText(logPath()));
        expectAnUpdatedUnitAtEachPlace(readCsvFile(logPath()), windowsPath(imagePath()));
    }

    ::kill(*program, SIGINT);
    const std::optional<int> status = line.wait(60s);
    ASSERT_TRUE(status && WIFEXITED(*status)) << readText(output);
    EXPECT_EQ(WEXITSTATUS(*status), 0) << readText(output);
    const json summary = jsonLines(readText(output)).back();
    EXPECT_EQ(summary["rowsWaiting"], 0);
    EXPECT_EQ(summary["notLogged"], 0);
}

}  // namespace
