#include "Station.h"

#include "ExitStatus.h"
#include "JsonLine.h"
#include "RunRecord.h"
#include "SharedTrace.h"
#include "StationBoard.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace flash {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One target's run, exactly the single run but quiet, its result taken as JSON.
// Each target keeps a record of its own.
TargetResult runTarget(const FlashOptions& options, const Target& target, std::ostream* trace,
                       const Interruption& interruption, zenvar::SessionObserver& watcher,
                       const record::RecordWarning& warning)
{
    FlashOptions one = options;
    one.interfaces = {target.interfaceName};
    one.json = true;
    one.quiet = true;
    std::ostringstream out, messages;  // the message is in the JSON too
    TargetResult result;
    try {
        const auto kept = startRecord(one, target.interfaceName, warning);
        result.status = runCommand(one, target.link, {out, messages, false, trace, kept.get()},
                                   {target.pause, interruption, &watcher});
        result.json = nlohmann::ordered_json::parse(out.str());
    } catch (const std::exception& error) {
        // Whatever escapes a run ends that target alone.
        result.status = kSystemError;
        result.json = {{"operation", ""}, {"outcome", "system-error"}, {"exitStatus", int(kSystemError)},
                       {"message", error.what()}, {"interface", target.interfaceName}};
    }
    return result;
}

// What streams.messages shows while the targets run.
class StationDisplay {
public:
    StationDisplay(const Streams& streams, bool quiet) : streams_(streams), quiet_(quiet) {}

    void show(StationBoard& board)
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
        std::string text;
        if (linesDrawn_ > 0)
            text += "\x1b[" + std::to_string(linesDrawn_) + "A";  // back to the table's first line
        for (const TargetRow& row : rows)
            text += "\r\x1b[2K" + tableLine(row, width) + "\n";
        streams_.messages << text << std::flush;
        linesDrawn_ = rows.size();
    }

    // Something else was written below the table: the next one starts afresh.
    void tableInterrupted() { linesDrawn_ = 0; }

private:
    const Streams& streams_;
    const bool quiet_;
    std::size_t linesDrawn_ = 0;
};

}  // namespace

std::vector<TargetResult> runTargets(const FlashOptions& options, const std::vector<Target>& targets,
                                     const Streams& streams, const Interruption& interruption,
                                     const std::function<void(const TargetResult&)>& ended)
{
    std::vector<std::string> names;
    for (const Target& target : targets)
        names.push_back(target.interfaceName);
    StationBoard board(names);

    std::unique_ptr<SharedTrace> sharedTrace;
    std::vector<std::unique_ptr<std::ostream>> traces(targets.size());
    if (streams.trace) {
        sharedTrace = std::make_unique<SharedTrace>(*streams.trace);
        for (std::size_t target = 0; target < targets.size(); ++target)
            traces[target] = sharedTrace->streamFor(names[target] + " ");
    }

    // The program's own standard error: the display owns streams.messages meanwhile.
    const record::RecordWarning warning = warnOnce(std::cerr);
    std::vector<TargetResult> results(targets.size());
    std::mutex mutex;
    std::condition_variable endedSignal;
    std::deque<std::size_t> endedTargets;
    std::vector<std::thread> threads;
    for (std::size_t target = 0; target < targets.size(); ++target) {
        threads.emplace_back([&, target] {
            TargetResult result =
                runTarget(options, targets[target], traces[target].get(), interruption, board.watcher(target), warning);
            board.end(target, result.json.value("outcome", ""));
            std::lock_guard lock(mutex);
            results[target] = std::move(result);
            endedTargets.push_back(target);
            endedSignal.notify_one();
        });
    }

    StationDisplay display(streams, options.quiet);
    for (std::size_t running = targets.size(); running > 0;) {
        std::deque<std::size_t> justEnded;
        {
            std::unique_lock lock(mutex);
            endedSignal.wait_for(lock, 100ms, [&] { return !endedTargets.empty(); });
            justEnded.swap(endedTargets);
        }
        display.show(board);
        for (std::size_t target : justEnded) {
            --running;
            if (ended) {
                std::lock_guard lock(mutex);
                ended(results[target]);
                display.tableInterrupted();
            }
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    return results;
}

int stationExitStatus(const std::vector<int>& statuses)
{
    int worst = kSuccess;
    for (int status : statuses)
        worst = std::max(worst, status);
    return worst;
}

int runStation(const FlashOptions& options, const std::vector<Target>& targets, const Streams& streams,
               const Interruption& interruption)
{
    const auto start = Clock::now();
    // With --json each target's line goes out as it ends; without, all wait for the end.
    std::function<void(const TargetResult&)> printAsItEnds;
    if (options.json)
        printAsItEnds = [&](const TargetResult& result) { streams.out << jsonLine(result.json) << std::endl; };
    const std::vector<TargetResult> results = runTargets(options, targets, streams, interruption, printAsItEnds);

    std::vector<int> statuses;
    std::vector<std::string> failed;
    for (std::size_t target = 0; target < targets.size(); ++target) {
        statuses.push_back(results[target].status);
        if (results[target].status != kSuccess)
            failed.push_back(targets[target].interfaceName);
    }
    const int status = stationExitStatus(statuses);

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
        const TargetResult& result = results[target];
        text += targets[target].interfaceName + ": " + result.json.value("message", "");
        if (result.status != kSuccess)
            text += " (exit status " + std::to_string(result.status) + ")";
        text += "\n";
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
