#pragma once

#include "TargetsRun.h"
#include "station/ScanPlan.h"

#include <vector>

namespace flash {

// Detection through every probed interface of plan at once (targets: one for each,
// in plan's order), then the report below. Exit status 0 when an adapter answered.
int runScan(const FlashOptions& options, const std::vector<station::ScanInterface>& plan, const std::vector<TargetLink>& targets,
            const Streams& streams, const Interruption& interruption = {});

// What scan tells from the detections' results (one for each probed interface of
// plan, in plan's order): a row for every interface of plan with its name, its
// address and what answered, or which socket error came back and what it means.
// When nothing answered, the causes in plain words. With --json one object per
// interface and a summary. Returns the exit status: 0 when an adapter answered, 4
// when nothing was probed, else the highest status of the detections (1 when each
// ended with a socket error).
int reportScan(const FlashOptions& options, const std::vector<station::ScanInterface>& plan,
               const std::vector<station::OperationResult>& results, const Streams& streams);

}  // namespace flash
