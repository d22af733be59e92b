#pragma once

#include "station/LineEvents.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace station {

// What the places of one line share: the units updated and skipped so far, the
// counts, the batch and the operator's wish to stop. Safe from every place's thread.
class LineLedger {
public:
    // units: the batch; the line ends once that many were updated. Nothing: no end.
    explicit LineLedger(std::optional<int> units);

    // A unit updated earlier in this line, at any place.
    bool wasUpdated(const std::string& hardwareAddress) const;
    // Takes a unit of the batch for an update of the unit with this hardware address
    // about to start, so that running updates never make more than the batch; false
    // when it is full, or when that unit is being updated at another place (two
    // dongles joined to one unit's access point) or was updated meanwhile.
    bool reserve(const std::string& hardwareAddress);
    // The update that reserve(reserved) let start ended: updated, the unit known by
    // hardwareAddress (the probe's, or where the probe knew none, the one the update
    // learned), or not (free again).
    void updated(const std::string& reserved, const std::string& hardwareAddress);
    void failed(const std::string& reserved);
    // A unit left alone, counted the first time it is met in this line; false, with
    // nothing counted, when it was met earlier (at any place). A unit of unknown
    // address is counted each time.
    bool skipped(const std::string& hardwareAddress);
    LineTotals totals(std::chrono::milliseconds running) const;

    // No new unit is started; running updates finish. Also once the batch is complete.
    void finish() { finishing_ = true; }
    // Running updates stop after their confirmed block, as a single update stops.
    void abort();
    bool finishing() const { return finishing_; }
    bool aborting() const { return aborting_; }

private:
    const std::optional<int> units_;
    mutable std::mutex mutex_;
    std::set<std::string> updatedUnits_;
    std::set<std::string> runningUnits_;
    std::set<std::string> skippedUnits_;
    int updated_ = 0;
    int failed_ = 0;
    int skipped_ = 0;
    int running_ = 0;
    std::atomic<bool> finishing_ = false;
    std::atomic<bool> aborting_ = false;
};

}  // namespace station
