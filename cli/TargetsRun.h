#pragma once

#include "FlashRun.h"
#include "station/Targets.h"

#include <functional>
#include <string>
#include <vector>

namespace flash {

// One of several targets: the adapter behind one interface, reached over a link
// of its own that talks through that interface alone.
struct TargetLink {
    std::string interfaceName;
    zenvar::AdapterLink& link;
    zenvar::Pause pause = zenvar::sleepFor;
};

// Runs the command of options against every target at the same time, each on its
// own thread with its own session, exactly as a run against that target alone
// would. While they run, streams.messages shows a table redrawn in place on a
// terminal, plain lines elsewhere, nothing when quiet. ended hears each target as it
// ends, on the calling thread. Each target keeps a record of its own. Returns the
// results in the targets' order. When a thread cannot be started, those under way
// stop as Ctrl+C stops them and the rest end as system errors without having run.
std::vector<station::OperationResult> runTargets(
    const FlashOptions& options, const std::vector<TargetLink>& targets, const Streams& streams,
    const Interruption& interruption,
    const std::function<void(std::size_t target, const station::OperationResult&)>& ended = {},
    const station::ThreadStart& startThread = station::startThread);

// A target's result as the JSON object a single run through its interface prints.
nlohmann::ordered_json targetJson(const station::OperationResult& result, const FlashOptions& options,
                                  const std::string& interfaceName);

// version or update against several targets: the runs above, then one result line
// per target (for a failed one also which file and why, and its record) and a
// summary on streams.out, or with --json a JSON line per target as
// it ends and a summary object. Returns the targets' exit status.
int runTargetsCommand(const FlashOptions& options, const std::vector<TargetLink>& targets, const Streams& streams,
               const Interruption& interruption = {});


}  // namespace flash
