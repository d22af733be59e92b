/*
 * Runs one operation against several targets at once and reports how each one ended. runTargets
 * gives station::runTargets a job per target; the jobs report to a shared board, and the watch
 * callbacks draw that board through a display that also remembers what each target showed. The
 * target's index ties names, links, traces and ends together across the vectors. runTargetsCommand
 * builds on this: with JSON it prints each result and finishes its record as the target ends,
 * otherwise it composes the closing text once all have ended.
 */
#include "TargetsRun.h"

#include "ExitStatus.h"
#include "JsonLine.h"
#include "RedrawnTable.h"
#include "ResultText.h"
#include "RunRecord.h"
#include "TargetsBoard.h"
#include "record/SharedTrace.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <sstream>

namespace flash {
namespace {

using Clock = std::chrono::steady_clock;

// What output.messages shows while the targets run, and of each target what it showed.
class TargetsDisplay {
public:
    TargetsDisplay(const Output& output, std::size_t targets) : output_(output), shown_(targets) {}

    void show(TargetsBoard& board)
    {
        // Taken on every call, even when quiet or on a terminal, where the lines are dropped in
        // favour of silence or the table.
        const std::vector<TargetsBoard::Line> lines = board.takeLines();
        // Leaves shown_ empty, so a quiet run records nothing as shown on the way.
        if (output_.choice.quiet)
            return;
        if (!output_.choice.terminal) {
            for (const TargetsBoard::Line& line : lines) {
                output_.messages << line.text << '\n';
                // Plain lines add up, since they all stay on screen; the table branch overwrites
                // instead and keeps only the last row.
                shown_[line.target] += line.text + "\n";
            }
            output_.messages << std::flush;
            return;
        }
        const std::vector<TargetRow> rows = board.rows();
        // All rows are drawn with the longest name's width: with "eth0" and "wlan10", both get 6.
        std::size_t width = 0;
        for (const TargetRow& row : rows)
            width = std::max(width, row.interfaceName.size());
        std::vector<std::string> drawn;
        for (std::size_t target = 0; target < rows.size(); ++target) {
            drawn.push_back(tableLine(rows[target], width));
            shown_[target] = drawn.back() + "\n";
        }
        output_.messages << table_.draw(drawn) << std::flush;
    }

    // Something else was written below the table: the next one starts afresh.
    void tableInterrupted() { table_.interrupted(); }

    // The reference points into shown_, which a later show changes, so runTargets copies it into
    // the target's end.
    const std::string& shownOf(std::size_t target) const { return shown_[target]; }

private:
    // Held by reference: the Output must outlive the display.
    const Output& output_;
    RedrawnTable table_;
    std::vector<std::string> shown_;
};

}  // namespace

void TargetEnd::finishRecord(const std::string& shownAtTheEnd)
{
    // Needs result and shownOnTheWay filled in beforehand. The record is only lent here; this
    // TargetEnd still owns it.
    station::finishRecord(record.get(), result, {shownOnTheWay, shownAtTheEnd});
}

std::vector<TargetEnd> runTargets(const RunRequest& run, const std::vector<TargetLink>& targets, const Output& output,
                                  std::ostream* trace, const Interruption& interruption,
                                  const std::function<void(std::size_t target, TargetEnd& end)>& ended,
                                  const station::ThreadStart& startThread)
{
    std::vector<std::string> names;
    for (const TargetLink& target : targets)
        names.push_back(target.interfaceName);
    TargetsBoard board(names);

    std::unique_ptr<record::SharedTrace> sharedTrace;
    // Without a trace these stay null, and each target's operation is given a null trace.
    std::vector<std::unique_ptr<std::ostream>> traces(targets.size());
    if (trace) {
        sharedTrace = std::make_unique<record::SharedTrace>(*trace);
        for (std::size_t target = 0; target < targets.size(); ++target)
            traces[target] = sharedTrace->streamFor(names[target] + " ");
    }

    // Each target's thread starts its own record; the calling thread takes it once
    // the target has ended.
    std::vector<TargetEnd> ends(targets.size());
    // The program's own standard error: the display owns output.messages meanwhile.
    const record::RecordWarning warning = warnOnce(std::cerr);
    TargetsDisplay display(output, targets.size());
    station::TargetsWatch watch;
    watch.tick = [&] { display.show(board); };
    watch.ended = [&](std::size_t target, const station::OperationResult& result) {
        if (ended) {
            // Filled in before the callback runs, because the callback may finish the record at
            // once, and that reads both.
            ends[target].result = result;
            ends[target].shownOnTheWay = display.shownOf(target);
            ended(target, ends[target]);
            // The callback may have printed to the same terminal, so redrawing in place would land
            // on its output.
            display.tableInterrupted();
        }
    };
    // The callbacks and the job capture locals of this function by reference, so no job may still
    // be running when this call returns.
    const std::vector<station::OperationResult> results = station::runTargets(
        targets.size(),
        [&](std::size_t target, std::stop_token stop) {
            const TargetLink& one = targets[target];
            // A target stops for either cause: a stop requested through its own token or an
            // interruption of the whole program. The token is captured by value, so the check
            // holds its own copy.
            const Interruption stoppable{interruption.defer,
                                         [&interruption, stop] { return stop.stop_requested() || interruption.requested(); },
                                         interruption.status};
            // The vector already has its full size and each job writes only its own element, so
            // nothing moves under the other threads.
            ends[target].record = startRecord(run, one.interfaceName, warning);
            station::OperationResult result =
                operate(operationRequest(run, one.interfaceName), one.link, board.watcher(target),
                        {one.pause, stoppable}, {traces[target].get(), ends[target].record.get()});
            board.end(target, station::outcomeWord(result.outcome));
            return result;
        },
        watch, startThread);
    // Sets the result and shown text of every target, which the callback above does only when
    // ended is given. The record is left as it is, finished or not.
    for (std::size_t target = 0; target < targets.size(); ++target) {
        ends[target].result = results[target];
        ends[target].shownOnTheWay = display.shownOf(target);
    }
    return ends;
}

int runTargetsCommand(const RunRequest& run, const std::vector<TargetLink>& targets, const Output& output,
                      std::ostream* trace, const Interruption& interruption)
{
    // Taken before any target starts, so durationMs spans the whole run rather than the sum of the
    // targets' times.
    const auto start = Clock::now();
    // With --json each target's line goes out as it ends, and its record ends with
    // it; without, all wait for the end.
    std::function<void(std::size_t, TargetEnd&)> printAsItEnds;
    // Without JSON the function stays empty, which runTargets takes as no callback.
    if (output.choice.json) {
        printAsItEnds = [&](std::size_t target, TargetEnd& end) {
            const std::string line = jsonLine(resultJson(end.result, run, targets[target].interfaceName)) + "\n";
            output.out << line << std::flush;
            // The record gets the very text that was printed, newline included.
            end.finishRecord(line);
        };
    }
    std::vector<TargetEnd> ends = runTargets(run, targets, output, trace, interruption, printAsItEnds);

    std::vector<int> statuses;
    std::vector<std::string> failed;
    for (std::size_t target = 0; target < targets.size(); ++target) {
        statuses.push_back(ends[target].result.status);
        if (ends[target].result.status != kSuccess)
            failed.push_back(targets[target].interfaceName);
    }
    const int status = station::targetsExitStatus(statuses);

    if (output.choice.json) {
        nlohmann::ordered_json summary;
        summary["operation"] = station::operationName(run.operation);
        summary["summary"] = true;
        summary["exitStatus"] = status;
        summary["targets"] = targets.size();
        // With three targets and one failure this gives targets 3, succeeded 2 and one name in
        // failed.
        summary["succeeded"] = targets.size() - failed.size();
        summary["failed"] = failed;
        summary["durationMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        output.out << jsonLine(summary) << std::endl;
        // In this mode printAsItEnds finishes the records, so the loop at the bottom must not run
        // as well.
        return status;
    }

    // Kept apart per target because each text is used twice: joined for the output, and alone for
    // that target's record.
    std::vector<std::string> told(targets.size());
    for (std::size_t target = 0; target < targets.size(); ++target) {
        const station::OperationResult& result = ends[target].result;
        const std::string prefix = targets[target].interfaceName + ": ";
        told[target] = prefix + messageText(result);
        if (result.status == kSuccess) {
            told[target] += "\n";
            continue;
        }
        told[target] += " (exit status " + std::to_string(result.status) + ")\n";
        // Then, as a run against it alone tells them: which file and why, and the record.
        std::istringstream detail(resultDetail(result, run));
        // Splitting the detail puts the interface name before every line of it; an empty detail
        // adds nothing.
        for (std::string line; std::getline(detail, line);)
            told[target] += prefix + line + "\n";
        if (!result.recordPath.empty())
            told[target] += prefix + recordNamedLine(result.recordPath) + "\n";
    }
    std::string text;
    for (const std::string& lines : told)
        text += lines;
    if (failed.empty()) {
        text += "All " + std::to_string(targets.size()) + " targets succeeded.\n";
    } else {
        // With eth1 failing out of three: "2 of 3 targets succeeded; failed: eth1."
        text += std::to_string(targets.size() - failed.size()) + " of " + std::to_string(targets.size()) +
                " targets succeeded; failed:";
        for (std::size_t i = 0; i < failed.size(); ++i)
            text += (i > 0 ? ", " : " ") + failed[i];
        text += ".\n";
    }
    output.out << text << std::flush;
    // Each record gets its own target's lines only; the summary sentence goes into none.
    for (std::size_t target = 0; target < targets.size(); ++target)
        ends[target].finishRecord(told[target]);
    return status;
}

}  // namespace flash
