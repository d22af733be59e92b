#pragma once

#include "TargetsRun.h"
#include "station/ScanPlan.h"

#include <functional>
#include <string>
#include <vector>

namespace flash {

// Detection through every probed interface of plan at once (targets: one for each,
// in plan's order), then the report below; each detection's record ends with its
// row. Exit status 0 when an adapter answered.
int runScan(const RunRequest& run, const std::vector<station::ScanInterface>& plan,
            const std::vector<TargetLink>& targets, const Output& output, std::ostream* trace = nullptr,
            const Interruption& interruption = {});

// What scan tells from the detections' results (one for each probed interface of
// plan, in plan's order): a row for every interface of plan with its name, its
// address and what answered, or which socket error came back and what it means.
// When nothing answered, the causes in plain words. With --json one object per
// interface and a summary. Returns the exit status: 0 when an adapter answered, 4
// when nothing was probed, else the highest status of the detections (1 when each
// ended with a socket error). shown hears the row (or JSON line) of each probed
// interface, by its place among them, as it goes out.
int reportScan(const RunRequest& run, const std::vector<station::ScanInterface>& plan,
               const std::vector<station::OperationResult>& results, const Output& output,
               const std::function<void(std::size_t probed, const std::string& row)>& shown = {});

}  // namespace flash
