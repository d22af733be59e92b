#pragma once

#include "record/ProductionLog.h"
#include "station/LineEvents.h"
#include "station/LinePlace.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace station {

// A production line: every place flashes each unit put in front of it, all day.
struct LinePlan {
    LineRules rules;
    std::optional<int> units;  // the batch: the line ends once that many were updated
    std::string imagePath;     // as the log names it
};

// One place of a plan: its interface and what talks through it.
struct PlaceSetup {
    std::string interfaceName;
    PlaceAccess& access;
};

// Runs the places of a line, each on a thread of its own, until the batch is
// complete, or finish() or abort() is called from another thread; every unit's
// outcome goes to the observer and as a row to the log, when there is one.
class ProductionLine {
public:
    ProductionLine(LinePlan plan, std::vector<PlaceSetup> places, LineObserver& observer,
                   record::ProductionLog* log = nullptr);

    // Returns once every place has stopped, with the totals.
    LineTotals run();

    // No new unit is started; running updates finish (the first Ctrl+C, Stop).
    void finish() { ledger_.finish(); }
    // Running updates stop after their confirmed block, with the abort command (the second).
    void abort() { ledger_.abort(); }
    bool aborted() const { return ledger_.aborting(); }

private:
    void unitEnded(const UnitResult& unit);
    std::chrono::milliseconds running() const;

    const LinePlan plan_;
    LineObserver& observer_;
    record::ProductionLog* const log_;
    LineLedger ledger_;
    std::mutex unitsMutex_;
    std::vector<std::unique_ptr<LinePlace>> places_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace station
