// A station in-process: several targets over scripted links at once. Each target's
// exchange is the one a run against it alone makes, a target's failure stays its
// own, and the output and exit status tell the whole batch.

#include "ExitStatus.h"
#include "FlashCommandLine.h"
#include "Station.h"
#include "support/ScriptedLink.h"
#include "support/TestSupport.h"
#include "update/Commands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <latch>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

sim::SimOptions adapterWith(void (*change)(sim::SimOptions&))
{
    sim::SimOptions options;
    change(options);
    return options;
}

class Station : public ::testing::Test {
public:
    // One scripted adapter per interface, each with its options.
    void addTarget(const std::string& interfaceName, sim::SimOptions adapter = {})
    {
        links.push_back(std::make_unique<ScriptedLink>(adapter));
        targets.push_back({interfaceName, *links.back(), links.back()->pause()});
        adapters.push_back(adapter);
    }

    // What a run against that adapter alone sends.
    std::vector<std::string> aloneSends(const flash::FlashOptions& options, const sim::SimOptions& adapter)
    {
        ScriptedLink alone(adapter);
        std::ostringstream out, messages;
        flash::runCommand(options, alone, {out, messages, false, nullptr}, {alone.pause(), {[] {}, [] { return false; }}});
        return alone.events;
    }

    std::string image()
    {
        const auto path = folder.file("IMAGE.ZNVF");
        writeFile(path, makeImage(65535));
        return path.string();
    }

    int run(const flash::FlashOptions& options, flash::Interruption interruption = {[] {}, [] { return false; }})
    {
        return flash::runStation(options, targets, {out, messages, false, nullptr}, interruption);
    }

    TempDir folder;
    std::vector<std::unique_ptr<ScriptedLink>> links;
    std::vector<flash::Target> targets;
    std::vector<sim::SimOptions> adapters;
    std::ostringstream out, messages;
};

TEST_F(Station, EachTargetMakesItsOwnExchangeAndFailsAlone)
{
    addTarget("wlan1");
    addTarget("wlan2", adapterWith([](sim::SimOptions& o) { o.wrongChecksumAtBlock = 7; }));
    addTarget("wlan3", adapterWith([](sim::SimOptions& o) { o.noReplyAtBlock = 12; }));
    addTarget("wlan4", adapterWith([](sim::SimOptions& o) { o.bootloaderState = true; o.simpleBusMode = true; }));
    flash::FlashOptions options;
    options.command = flash::Command::Update;
    options.imagePath = image();
    options.interfaces = {"wlan1", "wlan2", "wlan3", "wlan4"};

    EXPECT_EQ(run(options), flash::kTransferFailed);

    for (std::size_t target = 0; target < targets.size(); ++target) {
        SCOPED_TRACE(targets[target].interfaceName);
        EXPECT_EQ(links[target]->events, aloneSends(options, adapters[target]));
    }
    // The two that completed hold the whole image from its first programmed byte on.
    const auto file = makeImage(65535);
    const std::vector<std::uint8_t> programmed(file.begin() + 3072, file.end());
    EXPECT_TRUE(links[0]->adapter.image() == programmed);
    EXPECT_TRUE(links[3]->adapter.image() == programmed);
    EXPECT_EQ(links[1]->adapter.blocksReceived(), 7);
    EXPECT_EQ(links[2]->adapter.blocksReceived(), 12);

    const auto said = textLines(out.str());
    ASSERT_EQ(said.size(), 5u) << out.str();
    EXPECT_EQ(said[0].rfind("wlan1: ", 0), 0u) << said[0];
    EXPECT_EQ(said[0].find("exit status"), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("(exit status 6)"), std::string::npos) << said[1];
    EXPECT_NE(said[2].find("(exit status 6)"), std::string::npos) << said[2];
    EXPECT_EQ(said[3].find("exit status"), std::string::npos) << said[3];
    EXPECT_EQ(said[4], "2 of 4 targets succeeded; failed: wlan2, wlan3.");
}

TEST_F(Station, JsonGivesALinePerTargetAsItEndsAndASummary)
{
    addTarget("eth1", adapterWith([](sim::SimOptions& o) { o.silent = true; }));
    addTarget("eth2", adapterWith([](sim::SimOptions& o) { o.version = "1234"; }));
    flash::FlashOptions options;
    options.command = flash::Command::Version;
    options.json = true;
    options.interfaces = {"eth1", "eth2"};

    EXPECT_EQ(run(options), flash::kNoAdapter);

    const auto said = textLines(out.str());
    ASSERT_EQ(said.size(), 3u) << out.str();
    // In the order they ended, which time decides.
    json first = json::parse(said[0]), second = json::parse(said[1]);
    const json summary = json::parse(said[2]);
    if (first["interface"] == "eth1")
        std::swap(first, second);
    EXPECT_EQ(first["interface"], "eth2");
    EXPECT_EQ(first["outcome"], "version");
    EXPECT_EQ(first["state"], "firmware");
    EXPECT_EQ(first["exitStatus"], 0);
    EXPECT_EQ(second["interface"], "eth1");
    EXPECT_EQ(second["outcome"], "no-adapter");
    EXPECT_EQ(second["state"], nullptr);
    EXPECT_EQ(second["exitStatus"], 4);
    EXPECT_EQ(summary["summary"], true);
    EXPECT_EQ(summary["exitStatus"], 4);
    EXPECT_EQ(summary["targets"], 2);
    EXPECT_EQ(summary["succeeded"], 1);
    EXPECT_EQ(summary["failed"], json::array({"eth1"}));
}

TEST_F(Station, StoppingStopsEveryTargetAfterAConfirmedBlock)
{
    addTarget("wlan1");
    addTarget("wlan2", adapterWith([](sim::SimOptions& o) { o.simpleBusMode = true; }));
    addTarget("wlan3");
    flash::FlashOptions options;
    options.command = flash::Command::Update;
    options.imagePath = image();
    options.interfaces = {"wlan1", "wlan2", "wlan3"};
    // Ctrl+C once every target has had four blocks confirmed: each waits for the
    // others there, so that none has finished before the request comes.
    std::latch allUnderWay(3);
    const flash::Interruption interruption{[] {}, [&] {
                                               thread_local int asks = 0;
                                               if (++asks < 5)
                                                   return false;
                                               if (asks == 5)
                                                   allUnderWay.arrive_and_wait();
                                               return true;
                                           }};

    EXPECT_EQ(run(options, interruption), flash::kInterrupted);

    for (const auto& link : links) {
        const auto sent = link->sentCommands();
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent.back(), zenvar::kAbortCommand);
        EXPECT_EQ(sent[sent.size() - 2], kDataCommand);
        EXPECT_EQ(link->adapter.blocksReceived(), 3);
    }
}

TEST_F(Station, PlainLinesElsewhereNothingWhenQuiet)
{
    addTarget("wlan1");
    addTarget("wlan2", adapterWith([](sim::SimOptions& o) { o.wrongChecksumAtBlock = 3; }));
    flash::FlashOptions options;
    options.command = flash::Command::Update;
    options.imagePath = image();
    options.interfaces = {"wlan1", "wlan2"};
    run(options);
    const auto told = textLines(messages.str());
    auto saidOf = [&](const std::string& prefix) {
        std::vector<std::string> result;
        for (const auto& line : told)
            if (line.rfind(prefix, 0) == 0)
                result.push_back(line.substr(prefix.size()));
        return result;
    };
    const auto first = saidOf("wlan1: "), second = saidOf("wlan2: ");
    ASSERT_EQ(first.size(), 12u) << messages.str();
    EXPECT_EQ(first.front(), "Trying to connect to a Zenvar WiFi adapter ...");
    EXPECT_EQ(first[1], "11% of MCU 1 (block 13 of 122)");
    EXPECT_EQ(first[10], "100% of MCU 1 (block 122 of 122)");
    EXPECT_EQ(first.back(), "completed");
    EXPECT_EQ(second, (std::vector<std::string>{"Trying to connect to a Zenvar WiFi adapter ...", "Checksum error.",
                                                "transfer-failed"}));
    EXPECT_EQ(told.size(), first.size() + second.size());

    messages.str("");
    for (auto& link : links)
        link->adapter.clear();
    options.quiet = true;
    run(options);
    EXPECT_EQ(messages.str(), "");
}

TEST_F(Station, OnATerminalATableRedrawnInPlace)
{
    addTarget("wlan1");
    addTarget("wifi-bench-2", adapterWith([](sim::SimOptions& o) { o.wrongChecksumAtBlock = 3; }));
    flash::FlashOptions options;
    options.command = flash::Command::Update;
    options.imagePath = image();
    options.interfaces = {"wlan1", "wifi-bench-2"};
    flash::runStation(options, targets, {out, messages, true, nullptr}, {[] {}, [] { return false; }});

    // Every drawing after the first goes back up the table's two lines and redraws both.
    const std::string told = messages.str();
    const auto last = told.rfind("\x1b[2A");
    ASSERT_NE(last, std::string::npos) << told;
    const auto rows = textLines(told.substr(last + 4));
    ASSERT_EQ(rows.size(), 2u) << told;
    EXPECT_EQ(rows[0].substr(0, 58), "\r\x1b[2Kwlan1         completed              100% of MCU 1   ");
    EXPECT_NE(rows[0].find("block 122 of 122   "), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find(" KiB/s"), std::string::npos) << rows[0];
    EXPECT_EQ(rows[1].substr(0, 58), "\r\x1b[2Kwifi-bench-2  transfer-failed          2% of MCU 1   ");
    EXPECT_NE(rows[1].find("block 2 of 122"), std::string::npos) << rows[1];
}

TEST_F(Station, OneTraceWholeLinesEachWithItsTarget)
{
    addTarget("wlan1");
    addTarget("wlan2", adapterWith([](sim::SimOptions& o) { o.simpleBusMode = true; }));
    flash::FlashOptions options;
    options.command = flash::Command::Version;
    options.interfaces = {"wlan1", "wlan2"};
    std::ostringstream trace;
    flash::runStation(options, targets, {out, messages, false, &trace}, {[] {}, [] { return false; }});

    // What one target alone writes to its trace, line for line, but for the time stamps.
    ScriptedLink alone;
    std::ostringstream aloneTrace;
    options.interfaces = {"wlan1"};
    flash::runCommand(options, alone, {out, messages, false, &aloneTrace}, {alone.pause(), {[] {}, [] { return false; }}});

    std::map<std::string, int> linesOf;
    for (const std::string& line : textLines(trace.str())) {
        const std::string target = line.substr(0, line.find(' '));
        EXPECT_TRUE(target == "wlan1" || target == "wlan2") << line;
        ++linesOf[target];
    }
    EXPECT_EQ(linesOf["wlan1"], int(textLines(aloneTrace.str()).size())) << trace.str();
    EXPECT_EQ(linesOf["wlan2"], int(textLines(aloneTrace.str()).size())) << trace.str();
}

TEST(StationExitStatus, AllSucceededOrTheHighestFailedStatusWins)
{
    struct Case {
        std::vector<int> statuses;
        int expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0},
        {{0, 4, 0}, 4},
        {{4, 6, 0}, 6},
        {{6, 4}, 6},
        {{1, 3}, 3},
        {{0, 130, 6}, 130},
        {{5, 2}, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(flash::stationExitStatus(c.statuses), c.expected) << ::testing::PrintToString(c.statuses);
}

TEST(StationOptions, InterfacesNameTargetsInTheirOrder)
{
    const auto options =
        flash::parseCommandLine({"--interface", "wlan2", "update", "A.ZNVF", "--interface=wlan1", "--interface", "Wi-Fi 3"});
    EXPECT_EQ(options.interfaces, (std::vector<std::string>{"wlan2", "wlan1", "Wi-Fi 3"}));
    EXPECT_EQ(flash::parseCommandLine({"scan"}).command, flash::Command::Scan);
    EXPECT_EQ(flash::parseCommandLine({"--interface", "eth0", "detect"}).interfaces, std::vector<std::string>{"eth0"});

    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"--interface", "wlan1", "--interface", "wlan1", "version"}, "--interface wlan1 is given twice"},
        {{"--interface", "wlan1", "--interface", "wlan2", "detect"}, "scan looks behind several"},
        {{"--interface", "", "version"}, "--interface needs the name"},
        {{"version", "--interface"}, "--interface needs a value"},
    };
    for (const auto& [arguments, says] : refused) {
        try {
            flash::parseCommandLine(arguments);
            ADD_FAILURE() << "accepted " << ::testing::PrintToString(arguments);
        } catch (const flash::UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(says), std::string::npos) << error.what();
        }
    }
}

}  // namespace
