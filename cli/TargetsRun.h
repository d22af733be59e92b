#pragma once

#include "FlashRun.h"
#include "station/Targets.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace flash {

// One of several targets: the adapter behind one interface, reached over a link of
// its own that talks through that interface alone.
struct TargetLink {
    std::string interfaceName;
    zenvar::AdapterLink& link;
    zenvar::Pause pause = zenvar::sleepFor;
};

// How one target ended: its result, its record (left open for what the front end
// shows of the end; null when none is kept), and what the display showed of it on
// the way (its plain lines, or its row of the table as last drawn).
struct TargetEnd {
    station::OperationResult result;
    std::unique_ptr<record::OperationRecord> record;
    std::string shownOnTheWay;

    // Finishes the record with what was shown of the target, on the way and at its end.
    void finishRecord(const std::string& shownAtTheEnd);
};

// Runs the operation of run against every target at the same time, each on its own
// thread with its own session, exactly as a run against that target alone would.
// While they run, output.messages shows a table redrawn in place on a terminal,
// plain lines elsewhere, nothing when quiet; the datagrams go to trace, each line
// after its target's interface. ended hears each target as it ends, on the calling
// thread. Each target keeps a record of its own. Returns the ends in the targets'
// order. When a thread cannot be started, those under way stop as Ctrl+C stops
// them and the rest end as system errors without having run.
std::vector<TargetEnd> runTargets(const RunRequest& run, const std::vector<TargetLink>& targets, const Output& output,
                                  std::ostream* trace, const Interruption& interruption,
                                  const std::function<void(std::size_t target, TargetEnd& end)>& ended = {},
                                  const station::ThreadStart& startThread = station::startThread);

// version or update at several targets: the runs above, then one result line per
// target (for a failed one also which file and why, and its record) and a summary
// on output.out, or with --json a JSON line per target as it ends and a summary
// object; each target's record ends with what was shown of it. Returns the targets'
// exit status.
int runTargetsCommand(const RunRequest& run, const std::vector<TargetLink>& targets, const Output& output,
                      std::ostream* trace = nullptr, const Interruption& interruption = {});

}  // namespace flash
