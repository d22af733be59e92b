#include "TargetsRun.h"

#include "ExitStatus.h"
#include "JsonLine.h"
#include "RedrawnTable.h"
#include "ResultText.h"
#include "RunRecord.h"
#include "TargetsBoard.h"
#include "record/SharedTrace.h"
#include "station/OperationRun.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

namespace flash {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One target's run, exactly the single run but quiet. Each target keeps a record of
// its own, which ends with the JSON line a run through its interface alone prints.
station::OperationResult runTarget(const FlashOptions& options, const TargetLink& target, std::ostream* trace,
                                   const Interruption& interruption, zenvar::SessionObserver& watcher,
                                   const record::RecordWarning& warning)
{
    FlashOptions one = options;
    one.interfaces = {target.interfaceName};
    one.quiet = true;
    const auto kept = startRecord(one, target.interfaceName, warning);
    std::ostringstream out, messages;
    const station::OperationResult result =
        operate(one, target.link, {out, messages, false, trace, kept.get()}, {target.pause, interruption, &watcher},
                messages);
    station::finishRecord(kept.get(), result, {"", jsonLine(resultJson(result, one)) + "\n"});
    return result;
}

// What streams.messages shows while the targets run.
class TargetsDisplay {
public:
    TargetsDisplay(const Streams& streams, bool quiet) : streams_(streams), quiet_(quiet) {}

    void show(TargetsBoard& board)
    {
        const std::vector<std::string> lines = board.takeLines();
        if (quiet_)
            return;
        if (!streams_.messagesOnTerminal) {
            for (const std::string& line : lines)
                streams_.messages << line << '\n';
            streams_.messages << std::flush;
            return;
        }
        const std::vector<TargetRow> rows = board.rows();
        std::size_t width = 0;
        for (const TargetRow& row : rows)
            width = std::max(width, row.interfaceName.size());
        std::vector<std::string> drawn;
        for (const TargetRow& row : rows)
            drawn.push_back(tableLine(row, width));
        streams_.messages << table_.draw(drawn) << std::flush;
    }

    // Something else was written below the table: the next one starts afresh.
    void tableInterrupted() { table_.interrupted(); }

private:
    const Streams& streams_;
    const bool quiet_;
    RedrawnTable table_;
};

}  // namespace

std::vector<station::OperationResult> runTargets(
    const FlashOptions& options, const std::vector<TargetLink>& targets, const Streams& streams,
    const Interruption& interruption,
    const std::function<void(std::size_t target, const station::OperationResult&)>& ended,
    const station::ThreadStart& startThread)
{
    std::vector<std::string> names;
    for (const TargetLink& target : targets)
        names.push_back(target.interfaceName);
    TargetsBoard board(names);

    std::unique_ptr<record::SharedTrace> sharedTrace;
    std::vector<std::unique_ptr<std::ostream>> traces(targets.size());
    if (streams.trace) {
        sharedTrace = std::make_unique<record::SharedTrace>(*streams.trace);
        for (std::size_t target = 0; target < targets.size(); ++target)
            traces[target] = sharedTrace->streamFor(names[target] + " ");
    }

    // The program's own standard error: the display owns streams.messages meanwhile.
    const record::RecordWarning warning = warnOnce(std::cerr);
    TargetsDisplay display(streams, options.quiet);
    station::TargetsWatch watch;
    watch.tick = [&] { display.show(board); };
    watch.ended = [&](std::size_t target, const station::OperationResult& result) {
        if (ended) {
            ended(target, result);
            display.tableInterrupted();
        }
    };
    return station::runTargets(
        targets.size(),
        [&](std::size_t target, std::stop_token stop) {
            const Interruption stoppable{interruption.defer, [&interruption, stop] {
                                             return stop.stop_requested() || interruption.requested();
                                         }};
            station::OperationResult result = runTarget(options, targets[target], traces[target].get(), stoppable,
                                                        board.watcher(target), warning);
            board.end(target, station::outcomeWord(result.outcome));
            return result;
        },
        watch, startThread);
}

nlohmann::ordered_json targetJson(const station::OperationResult& result, const FlashOptions& options,
                                  const std::string& interfaceName)
{
    FlashOptions one = options;
    one.interfaces = {interfaceName};
    return resultJson(result, one);
}

int runTargetsCommand(const FlashOptions& options, const std::vector<TargetLink>& targets, const Streams& streams,
               const Interruption& interruption)
{
    const auto start = Clock::now();
    // With --json each target's line goes out as it ends; without, all wait for the end.
    std::function<void(std::size_t, const station::OperationResult&)> printAsItEnds;
    if (options.json) {
        printAsItEnds = [&](std::size_t target, const station::OperationResult& result) {
            streams.out << jsonLine(targetJson(result, options, targets[target].interfaceName)) << std::endl;
        };
    }
    const std::vector<station::OperationResult> results =
        runTargets(options, targets, streams, interruption, printAsItEnds);

    std::vector<int> statuses;
    std::vector<std::string> failed;
    for (std::size_t target = 0; target < targets.size(); ++target) {
        statuses.push_back(results[target].status);
        if (results[target].status != kSuccess)
            failed.push_back(targets[target].interfaceName);
    }
    const int status = station::targetsExitStatus(statuses);

    if (options.json) {
        nlohmann::ordered_json summary;
        summary["operation"] = options.command == Command::Update ? "update" : "version";
        summary["summary"] = true;
        summary["exitStatus"] = status;
        summary["targets"] = targets.size();
        summary["succeeded"] = targets.size() - failed.size();
        summary["failed"] = failed;
        summary["durationMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        streams.out << jsonLine(summary) << std::endl;
        return status;
    }

    std::string text;
    for (std::size_t target = 0; target < targets.size(); ++target) {
        const station::OperationResult& result = results[target];
        const std::string prefix = targets[target].interfaceName + ": ";
        text += prefix + messageText(result);
        if (result.status == kSuccess) {
            text += "\n";
            continue;
        }
        text += " (exit status " + std::to_string(result.status) + ")\n";
        // Then, as a run against it alone tells them: which file and why, and the record.
        std::istringstream detail(resultDetail(result, options));
        for (std::string line; std::getline(detail, line);)
            text += prefix + line + "\n";
        if (!result.recordPath.empty())
            text += prefix + recordNamedLine(result.recordPath) + "\n";
    }
    if (failed.empty()) {
        text += "All " + std::to_string(targets.size()) + " targets succeeded.\n";
    } else {
        text += std::to_string(targets.size() - failed.size()) + " of " + std::to_string(targets.size()) +
                " targets succeeded; failed:";
        for (std::size_t i = 0; i < failed.size(); ++i)
            text += (i > 0 ? ", " : " ") + failed[i];
        text += ".\n";
    }
    streams.out << text << std::flush;
    return status;
}

}  // namespace flash
