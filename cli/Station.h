#pragma once

#include "FlashRun.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace flash {

// One target of a station: the adapter behind one interface, reached over a link
// of its own that talks through that interface alone.
struct Target {
    std::string interfaceName;
    zenvar::AdapterLink& link;
    zenvar::Pause pause = zenvar::sleepFor;
};

// How one target's run ended: its exit status and the JSON object a single run
// gives, with the member interface.
struct TargetResult {
    int status = 0;
    nlohmann::ordered_json json;
};

// Starts one target's thread; its work stops at the next block once a stop is
// requested. The program's is std::jthread's own; a test's may fail as a system
// short of threads does.
using TargetThreadStart = std::function<std::jthread(std::function<void(std::stop_token)>)>;
std::jthread startTargetThread(std::function<void(std::stop_token)> work);

// Runs the command of options against every target at the same time, each on its
// own thread with its own session, exactly as a run against that target alone
// would. While they run, streams.messages shows a table redrawn in place on a
// terminal, plain lines elsewhere, nothing when quiet. ended hears each target as it
// ends, on the calling thread. Returns the results in the targets' order. When a
// thread cannot be started, those under way stop as Ctrl+C stops them and the rest
// end as system errors without having run.
std::vector<TargetResult> runTargets(const FlashOptions& options, const std::vector<Target>& targets,
                                     const Streams& streams, const Interruption& interruption,
                                     const std::function<void(const TargetResult&)>& ended = {},
                                     const TargetThreadStart& startThread = startTargetThread);

// version or update against several targets: the runs above, then one result line
// per target (for a failed one also which file and why, and its record) and a
// summary on streams.out, or with --json a JSON line per target as
// it ends and a summary object. Returns the station's exit status.
int runStation(const FlashOptions& options, const std::vector<Target>& targets, const Streams& streams,
               const Interruption& interruption = {});

// 0 when every target succeeded; otherwise the highest of the failed ones' statuses,
// so that Ctrl+C (130) outranks everything and a failed transfer (6) outranks an
// adapter that did not answer (4).
int stationExitStatus(const std::vector<int>& statuses);

}  // namespace flash
