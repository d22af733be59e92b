#include "station/ProductionLine.h"

#include "record/ImageDigest.h"
#include "record/PathText.h"
#include "record/TracingLink.h"

#include <mutex>
#include <thread>

namespace station {
namespace {

record::UnitRow logRow(const UnitResult& unit, const std::string& imagePath)
{
    record::UnitRow row;
    row.time = std::chrono::system_clock::now();
    row.interface = unit.interfaceName;
    const zenvar::SessionReport& report = unit.update.report;
    // What the update's own detection found, else the probe's.
    const bool updateFound = report.adapterFound;
    row.hardwareAddress = unit.hardwareAddress;
    const bool bootloader = updateFound ? report.bootloader : unit.found.bootloader;
    row.state = updateFound || unit.found.found ? zenvar::controllerStateWord(bootloader) : "";
    row.version = bootloader ? "" : updateFound ? report.version : unit.found.version;
    row.outcome = outcomeWord(unit.outcome);
    row.exitStatus = unit.update.status;
    row.seconds = unit.seconds;
    row.imagePath = imagePath;
    // A skipped unit got nothing, and was told nothing.
    if (unit.outcome != UnitOutcome::Skipped) {
        // One line, as a table's cell: "Socket Error # 19: No such device."
        row.message = record::oneLine(resultMessage(unit.update));
        row.imageSha256 = unit.update.imageSha256.empty() ? record::imageDigest(imagePath) : unit.update.imageSha256;
    }
    row.recordPath = unit.update.recordPath;
    return row;
}

}  // namespace

ProductionLine::ProductionLine(LinePlan plan, std::vector<PlaceSetup> places, LineObserver& observer,
                               record::UnitLog* log, LineClock& clock)
    : plan_(std::move(plan)), observer_(observer), log_(log), clock_(clock), ledger_(plan_.units), start_(clock.now())
{
    for (std::size_t index = 0; index < places.size(); ++index) {
        places_.push_back(std::make_unique<LinePlace>(index, places[index].interfaceName, places[index].access,
                                                      plan_.rules, ledger_, observer_,
                                                      [this](const UnitResult& unit) { unitEnded(unit); }));
    }
}

LineTotals ProductionLine::run()
{
    std::unique_lock lock(unitsMutex_);
    // Rows that an earlier line left waiting go in before this line's.
    if (log_ != nullptr)
        logged(log_->appendWaiting());
    std::vector<std::thread> threads;
    try {
        for (const auto& place : places_) {
            threads.emplace_back([this, &place] {
                while (place->round()) {
                }
                const std::lock_guard stopped(unitsMutex_);
                --placesRunning_;
                placeStopped_.notify_one();
            });
            ++placesRunning_;
        }
    } catch (...) {
        // A place that cannot run stops the line: the ones started stop as after Ctrl+C twice.
        ledger_.abort();
        lock.unlock();
        for (std::thread& thread : threads)
            thread.join();
        throw;
    }
    for (std::chrono::milliseconds nextTry = clock_.now() + kLogRetry; placesRunning_ > 0;) {
        clock_.waitUntil(placeStopped_, lock, nextTry);
        if (clock_.now() < nextTry && placesRunning_ > 0)
            continue;
        nextTry = clock_.now() + kLogRetry;
        if (rowsWaiting_ > 0)
            logged(log_->appendWaiting());
    }
    lock.unlock();
    for (std::thread& thread : threads)
        thread.join();
    return totals();
}

void ProductionLine::unitEnded(const UnitResult& unit)
{
    // One unit at a time, so that the observer hears the units in the order the
    // totals count them and the log has them, and never totals that go back.
    const std::lock_guard lock(unitsMutex_);
    if (log_ != nullptr)
        logged(log_->append(logRow(unit, plan_.imagePath)));
    observer_.unitEnded(unit, totals());
}

void ProductionLine::logged(const record::LogAppend& append)
{
    if (append.madeAgain)
        observer_.logMadeAgain();
    if (append.outcome == record::LogAppend::Outcome::NotLogged) {
        ++notLogged_;
        observer_.logFailed(record::pathText(log_->path()) + ": " + append.reason);
    }
    if (append.rowsWaiting != rowsWaiting_) {
        rowsWaiting_ = append.rowsWaiting;
        observer_.rowsWaiting(rowsWaiting_);
    }
}

LineTotals ProductionLine::totals() const
{
    LineTotals totals = ledger_.totals(running());
    totals.notLogged = notLogged_;
    totals.rowsWaiting = rowsWaiting_;
    return totals;
}

std::chrono::milliseconds ProductionLine::running() const
{
    return clock_.now() - start_;
}

}  // namespace station
