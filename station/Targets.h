#pragma once

#include "station/OperationResult.h"

#include <cstddef>
#include <functional>
#include <stop_token>
#include <thread>
#include <vector>

namespace station {

// One target's operation, run on a thread of its own. A stop requested of it is
// the Ctrl+C of a single run: the transfer stops after its confirmed block.
using TargetWork = std::function<OperationResult(std::size_t target, std::stop_token stop)>;

// Starts one target's thread. The program's is std::jthread's own; a test's may
// fail as a system short of threads does.
using ThreadStart = std::function<std::jthread(std::function<void(std::stop_token)>)>;
std::jthread startThread(std::function<void(std::stop_token)> work);

// What the caller hears while the targets run, on its own thread: each target's
// result as it ends, and between ends at least every tick, to redraw its display.
struct TargetsWatch {
    std::function<void(std::size_t target, const OperationResult& result)> ended;
    std::function<void()> tick;
    std::chrono::milliseconds tickEvery{100};
};

// Runs work for count targets at once, each on its own thread, and returns their
// results in the targets' order. When a thread cannot be started, those under way
// are asked to stop and the rest end as system errors without having run; however
// this call is left, no thread outlives it.
std::vector<OperationResult> runTargets(std::size_t count, const TargetWork& work, const TargetsWatch& watch = {},
                                        const ThreadStart& start = startThread);

// 0 when every target succeeded; otherwise the highest of the failed ones' statuses,
// so that Ctrl+C (130) outranks everything and a failed transfer (6) outranks an
// adapter that did not answer (4).
int targetsExitStatus(const std::vector<int>& statuses);

}  // namespace station
