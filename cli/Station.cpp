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
#include <system_error>
#include <thread>

namespace flash {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How a target ends that raised an error of its own, or could not run at all.
TargetResult systemErrorResult(const std::string& interfaceName, const std::string& message)
{
    return {kSystemError,
            {{"operation", ""}, {"outcome", "system-error"}, {"exitStatus", int(kSystemError)},
             {"message", message}, {"interface", interfaceName}}};
}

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
    try {
        const auto kept = startRecord(one, target.interfaceName, warning);
        TargetResult result;
        result.status = runCommand(one, target.link, {out, messages, false, trace, kept.get()},
                                   {target.pause, interruption, &watcher});
        result.json = nlohmann::ordered_json::parse(out.str());
        return result;
    } catch (const std::exception& error) {
        // Whatever escapes a run (its record, memory) ends that target alone.
        return systemErrorResult(target.interfaceName, error.what());
    }
}

// What streams.messages shows while the targets run.
class StationDisplay {
public:
    StationDisplay(const Streams& streams, bool quiet) : streams_(streams), quiet_(quiet) {}

    void show(StationBoard& board)
    {
        // Taken before any return, so that the board's lines do not pile up when quiet or on a
        // terminal, where they are not printed.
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
        // After a table of 3 rows the cursor stands below it, so moving up 3 lines puts the next
        // table over the old one. The first draw, or the first after an interruption, moves
        // nothing and starts where the cursor is.
        if (linesDrawn_ > 0)
            text += "\x1b[" + std::to_string(linesDrawn_) + "A";  // back to the table's first line
        // Each row is erased before it is written, or a shorter row would leave the end of the old
        // one behind it.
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
                                     const std::function<void(const TargetResult&)>& ended,
                                     const TargetThreadStart& startThread)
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
    auto finish = [&](std::size_t target, TargetResult result) {
        board.end(target, result.json.value("outcome", ""));
        std::lock_guard lock(mutex);
        results[target] = std::move(result);
        endedTargets.push_back(target);
        endedSignal.notify_one();
    };

    // Declared after all that the threads use: however this call is left, each
    // thread is first asked to stop, as Ctrl+C would, and then joined.
    std::vector<std::jthread> threads;
    threads.reserve(targets.size());
    for (std::size_t target = 0; target < targets.size(); ++target) {
        try {
            threads.push_back(startThread([&, target](std::stop_token stop) {
                const Interruption stoppable{interruption.defer, [&interruption, stop] {
                                                 return stop.stop_requested() || interruption.requested();
                                             }};
                finish(target, runTarget(options, targets[target], traces[target].get(), stoppable,
                                         board.watcher(target), warning));
            }));
        } catch (const std::system_error& error) {
            // A station that cannot run whole stops: the targets under way end as
            // after Ctrl+C, and the rest without having sent anything.
            for (std::jthread& thread : threads)
                thread.request_stop();
            for (std::size_t left = target; left < targets.size(); ++left)
                finish(left, systemErrorResult(targets[left].interfaceName,
                                               std::string("Cannot start this target: ") + error.what()));
            break;
        }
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
    return results;
}

std::jthread startTargetThread(std::function<void(std::stop_token)> work)
{
    return std::jthread(std::move(work));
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
        const std::string prefix = targets[target].interfaceName + ": ";
        text += prefix + result.json.value("message", "");
        if (result.status == kSuccess) {
            text += "\n";
            continue;
        }
        text += " (exit status " + std::to_string(result.status) + ")\n";
        // Then, as a run against it alone tells them: which file and why, and the record.
        std::istringstream detail(result.json.value("detail", ""));
        for (std::string line; std::getline(detail, line);)
            text += prefix + line + "\n";
        if (const auto kept = result.json.find("record"); kept != result.json.end() && kept->is_string())
            text += prefix + recordNamedLine(kept->get<std::string>()) + "\n";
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
