#pragma once

#include "record/ProductionLog.h"
#include "station/LineClock.h"
#include "station/LineEvents.h"
#include "station/LinePlace.h"

#include <condition_variable>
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
// outcome goes to the observer and as a row to the log, when there is one. Rows
// that wait for the log (another program holds it) are tried again every
// kLogRetry of clock while the line runs, and once more at its end; the totals'
// running time is clock's too.
class ProductionLine {
public:
    static constexpr std::chrono::milliseconds kLogRetry{1000};

    ProductionLine(LinePlan plan, std::vector<PlaceSetup> places, LineObserver& observer,
                   record::UnitLog* log = nullptr, LineClock& clock = steadyClock());

    // Returns once every place has stopped, with the totals.
    LineTotals run();

    // No new unit is started; running updates finish (the first Ctrl+C, Stop).
    void finish() { ledger_.finish(); }
    // Running updates stop after their confirmed block, with the abort command (the second).
    void abort() { ledger_.abort(); }
    bool aborted() const { return ledger_.aborting(); }

    // The counts so far.
    LineTotals totals() const;
    // On the line's clock, since it was made.
    std::chrono::milliseconds running() const;

private:
    void unitEnded(const UnitResult& unit);
    void logged(const record::LogAppend& append);

    const LinePlan plan_;
    LineObserver& observer_;
    record::UnitLog* const log_;
    LineClock& clock_;
    LineLedger ledger_;
    // Held while a unit's row is written and the observer hears of it, and while rows that wait are tried.
    std::mutex unitsMutex_;
    std::condition_variable placeStopped_;
    std::size_t placesRunning_ = 0;
    int notLogged_ = 0;
    int rowsWaiting_ = 0;
    std::vector<std::unique_ptr<LinePlace>> places_;
    const std::chrono::milliseconds start_;
};

}  // namespace station
