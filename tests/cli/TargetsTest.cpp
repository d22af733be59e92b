// Several targets in-process: over scripted links at once. Each target's
// exchange is the one a run against it alone makes, a target's failure stays its
// own, and the output and exit status tell the whole batch.

#include "ExitStatus.h"
#include "FlashCommandLine.h"
#include "TargetsCommand.h"
#include "ResultText.h"
#include "TargetsFixture.h"
#include "update/Commands.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A terminal in a test: what was drawn on it, and gates that open once a drawing of
// the table, or a JSON line, has first reached it, for targets that must wait.
class Terminal : public std::stringbuf {
public:
    CountDown tableDrawn{1};
    CountDown jsonShown{1};

protected:
    // Every drawing and every line ends with a flush.
    int sync() override
    {
        const std::string text = str();
        if (!drawnBefore_ && text.find("\x1b[2K") != std::string::npos) {
            drawnBefore_ = true;
            tableDrawn.count_down();
        }
        if (!shownBefore_ && text.find("{\"") != std::string::npos) {
            shownBefore_ = true;
            jsonShown.count_down();
        }
        return 0;
    }

private:
    bool drawnBefore_ = false;
    bool shownBefore_ = false;
};

// Every "back up N lines" on a terminal goes back over the table's rows only, never
// over a line written between two drawings.
void expectRedrawsOverTableRowsOnly(const std::string& text)
{
    for (std::size_t at = text.find("\x1b["); at != std::string::npos; at = text.find("\x1b[", at + 1)) {
        const std::size_t end = text.find_first_not_of("0123456789", at + 2);
        if (end == std::string::npos || text[end] != 'A')
            continue;
        const std::vector<std::string> before = textLines(text.substr(0, at));
        const std::size_t up = std::stoul(text.substr(at + 2, end - at - 2));
        ASSERT_GE(before.size(), up) << text;
        for (std::size_t row = before.size() - up; row < before.size(); ++row) {
            // A row, which the drawing before may have begun by going up itself.
            const std::string& line = before[row];
            const std::size_t start = line.starts_with("\x1b[") ? line.find('A') + 1 : 0;
            EXPECT_EQ(line.compare(start, 5, "\r\x1b[2K"), 0) << "redrawn over: " << line;
        }
    }
}

TEST_F(Targets, EachTargetMakesItsOwnExchangeAndFailsAlone)
{
    addTarget("wlan1");
    addTarget("wlan2", adapterWith([](sim::SimOptions& o) { o.wrongChecksumAtBlock = 7; }));
    addTarget("wlan3", adapterWith([](sim::SimOptions& o) { o.noReplyAtBlock = 12; }));
    addTarget("wlan4", adapterWith([](sim::SimOptions& o) { o.bootloaderState = true; o.simpleBusMode = true; }));
    flash::CommandLine options;
    options.run.operation = station::Operation::Update;
    options.run.imagePath = image();
    options.run.interfaces = {"wlan1", "wlan2", "wlan3", "wlan4"};
    options.run.record = false;  // the records' lines are TargetsRecordTest's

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

TEST_F(Targets, JsonGivesALinePerTargetAsItEndsAndASummary)
{
    addTarget("eth1", adapterWith([](sim::SimOptions& o) { o.silent = true; }));
    addTarget("eth2", adapterWith([](sim::SimOptions& o) { o.version = "1234"; }));
    flash::CommandLine options;
    options.run.operation = station::Operation::Version;
    options.output.json = true;
    options.run.interfaces = {"eth1", "eth2"};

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

TEST_F(Targets, StoppingStopsEveryTargetAfterAConfirmedBlock)
{
    addTarget("wlan1");
    addTarget("wlan2", adapterWith([](sim::SimOptions& o) { o.simpleBusMode = true; }));
    addTarget("wlan3");
    flash::CommandLine options;
    options.run.operation = station::Operation::Update;
    options.run.imagePath = image();
    options.run.interfaces = {"wlan1", "wlan2", "wlan3"};
    // Ctrl+C once every target has had four blocks confirmed: each waits for the
    // others there, so that none has finished before the request comes.
    CountDown allUnderWay(3);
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

TEST_F(Targets, PlainLinesElsewhereNothingWhenQuiet)
{
    addTarget("wlan1");
    addTarget("wlan2", adapterWith([](sim::SimOptions& o) { o.wrongChecksumAtBlock = 3; }));
    flash::CommandLine options;
    options.run.operation = station::Operation::Update;
    options.run.imagePath = image();
    options.run.interfaces = {"wlan1", "wlan2"};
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
    options.output.quiet = true;
    run(options);
    EXPECT_EQ(messages.str(), "");
}

TEST_F(Targets, OnATerminalATableRedrawnInPlace)
{
    addTarget("wlan1");
    addTarget("wifi-bench-2", adapterWith([](sim::SimOptions& o) { o.wrongChecksumAtBlock = 3; }));
    flash::CommandLine options = optionsFor(station::Operation::Update);
    // Neither may end before the table is first drawn, so that there is a redrawing.
    Terminal terminal;
    std::ostream screen(&terminal);
    hold(0, terminal.tableDrawn);
    hold(1, terminal.tableDrawn);
    options.output.terminal = true;
    flash::runTargetsCommand(options.run, targets, {out, screen, options.output}, nullptr, {[] {}, [] { return false; }});

    // Every drawing after the first goes back up the table's two lines and redraws both.
    const std::string told = terminal.str();
    expectRedrawsOverTableRowsOnly(told);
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

// With --json on a terminal each target's line appears as it ends, between two
// drawings of the table: the next drawing starts below it instead of over it.
TEST_F(Targets, WithJsonOnATerminalTheTableIsDrawnAfreshBelowEachLine)
{
    addTarget("eth1");
    addTarget("eth2");
    flash::CommandLine options = optionsFor(station::Operation::Version);
    options.output.json = true;
    // The table is drawn, then eth1 ends with its line, and only then eth2 ends.
    Terminal terminal;
    std::ostream screen(&terminal);
    hold(0, terminal.tableDrawn);
    hold(1, terminal.jsonShown);
    options.output.terminal = true;
    flash::runTargetsCommand(options.run, targets, {screen, screen, options.output}, nullptr, {[] {}, [] { return false; }});

    const std::string told = terminal.str();
    expectRedrawsOverTableRowsOnly(told);
    const auto shown = textLines(told);
    const auto firstLine = std::find_if(shown.begin(), shown.end(), [](const std::string& line) { return line.starts_with("{"); });
    ASSERT_NE(firstLine, shown.end()) << told;
    EXPECT_EQ(json::parse(*firstLine)["interface"], "eth1") << told;
    // eth2's end is drawn after it.
    EXPECT_TRUE(std::any_of(firstLine, shown.end(), [](const std::string& line) {
        return line.starts_with("\r\x1b[2Keth2  version");
    })) << told;
}

TEST_F(Targets, OneTraceWholeLinesEachWithItsTarget)
{
    addTarget("wlan1");
    addTarget("wlan2", adapterWith([](sim::SimOptions& o) { o.simpleBusMode = true; }));
    flash::CommandLine options;
    options.run.operation = station::Operation::Version;
    options.run.interfaces = {"wlan1", "wlan2"};
    std::ostringstream trace;
    flash::runTargetsCommand(options.run, targets, {out, messages, options.output}, &trace, {[] {}, [] { return false; }});

    // What one target alone writes to its trace, line for line, but for the time stamps.
    ScriptedLink alone;
    std::ostringstream aloneTrace;
    options.run.interfaces = {"wlan1"};
    flash::runCommand(options.run, alone, {out, messages, options.output}, {&aloneTrace},
                      {alone.pause(), {[] {}, [] { return false; }}});

    std::map<std::string, int> linesOf;
    for (const std::string& line : textLines(trace.str())) {
        const std::string target = line.substr(0, line.find(' '));
        EXPECT_TRUE(target == "wlan1" || target == "wlan2") << line;
        ++linesOf[target];
    }
    EXPECT_EQ(linesOf["wlan1"], int(textLines(aloneTrace.str()).size())) << trace.str();
    EXPECT_EQ(linesOf["wlan2"], int(textLines(aloneTrace.str()).size())) << trace.str();
}

// A thread that cannot be started stops the run: the target under way stops as
// Ctrl+C stops it, after the block on its way, and the others end without running.
TEST_F(Targets, AThreadThatCannotStartStopsTheOthersAsCtrlCDoes)
{
    addTarget("wlan1");
    addTarget("wlan2");
    addTarget("wlan3");
    flash::CommandLine options = optionsFor(station::Operation::Update);
    // The first target starts; the second cannot, once the first is about to send its
    // third block, which it sends only after the run has asked it to stop.
    CountDown firstUnderWay(1);
    std::stop_token firstStop;
    int started = 0;
    const station::ThreadStart startThread = [&](std::function<void(std::stop_token)> work) {
        if (++started > 1) {
            firstUnderWay.wait();
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return std::jthread([&firstStop, work](std::stop_token stop) {
            firstStop = stop;
            work(stop);
        });
    };
    int asks = 0;  // the first target's only
    const flash::Interruption interruption{[] {}, [&] {
                                               if (++asks == 4) {
                                                   firstUnderWay.count_down();
                                                   // Not a wait on the stop token: see CountDown.h.
                                                   while (!firstStop.stop_requested())
                                                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                               }
                                               return false;
                                           }};

    const auto ends =
        flash::runTargets(options.run, targets, {out, messages, options.output}, nullptr, interruption, {}, startThread);
    std::vector<station::OperationResult> results;
    for (const flash::TargetEnd& end : ends)
        results.push_back(end.result);

    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].status, flash::kInterrupted) << flash::messageText(results[0]);
    const auto sent = links[0]->sentCommands();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.back(), zenvar::kAbortCommand);
    EXPECT_EQ(sent[sent.size() - 2], kDataCommand);
    EXPECT_EQ(links[0]->adapter.blocksReceived(), 3);
    for (std::size_t target : {1, 2}) {
        SCOPED_TRACE(targets[target].interfaceName);
        EXPECT_EQ(results[target].status, flash::kSystemError);
        const std::string message = flash::messageText(results[target]);
        EXPECT_EQ(message.rfind("Cannot start this target: ", 0), 0u) << message;
        EXPECT_TRUE(links[target]->events.empty());
    }
}

// The program's own Ctrl+C, as every target hears it: each defers it from its own
// thread, and under ThreadSanitizer this guards that they may. Both wait for each
// other after their first datagram, so that nothing the targets share orders their
// deferrals.
TEST_F(Targets, EveryTargetDefersTheProgramsCtrlC)
{
    addTarget("wlan1");
    addTarget("wlan2");
    CountDown bothUnderWay(2);
    for (auto& link : links) {
        link->afterWrite = [&bothUnderWay, first = true](const std::string&) mutable {
            if (std::exchange(first, false))
                bothUnderWay.arrive_and_wait();
        };
    }
    flash::CommandLine options = optionsFor(station::Operation::Update);
    EXPECT_EQ(run(options, flash::Interruption{}), flash::kSuccess) << out.str();
}

TEST(TargetsExitStatus, AllSucceededOrTheHighestFailedStatusWins)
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
        EXPECT_EQ(station::targetsExitStatus(c.statuses), c.expected) << ::testing::PrintToString(c.statuses);
}

TEST(TargetsOptions, InterfacesNameTargetsInTheirOrder)
{
    const auto options =
        flash::parseCommandLine({"--interface", "wlan2", "update", "A.ZNVF", "--interface=wlan1", "--interface", "Wi-Fi 3"});
    EXPECT_EQ(options.run.interfaces, (std::vector<std::string>{"wlan2", "wlan1", "Wi-Fi 3"}));
    EXPECT_EQ(flash::parseCommandLine({"scan"}).command, flash::Command::Scan);
    EXPECT_EQ(flash::parseCommandLine({"--interface", "eth0", "detect"}).run.interfaces, std::vector<std::string>{"eth0"});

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

// Two --interface options that the system resolves to one interface would run two
// transfers into one controller at once: refused, naming both.
TEST(TargetsOptions, TheSameInterfaceTwiceIsRefusedHoweverItIsSpelt)
{
    const std::vector<net::NetworkInterface> system = {
        {"lo", 1, {{0x7F000001, 8}}, true, true},
        {"p1", 2, {{0xC0A80402, 24}}, true, false},
        {"p2", 3, {{0xC0A80402, 24}}, true, false},
    };
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"p1", "2"}, "--interface p1 and --interface 2 are the same interface, p1: each interface names one target"},
        {{"3", "p2"}, "--interface 3 and --interface p2 are the same interface, p2: each interface names one target"},
        {{"p1", "p2", "02"}, "--interface p1 and --interface 02 are the same interface, p1: each interface names one target"},
        {{"p1", "p2"}, ""},
        {{"2", "3"}, ""},
        {{"p1"}, ""},
    };
    for (const auto& [interfaces, refusal] : cases) {
        flash::CommandLine options;
        options.run.operation = station::Operation::Update;
        options.run.interfaces = interfaces;
        EXPECT_EQ(flash::interfaceProblem(options.run.interfaces, system).value_or(""), refusal)
            << ::testing::PrintToString(interfaces);
    }
}

}  // namespace
