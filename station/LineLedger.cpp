#include "station/LineLedger.h"

namespace station {

double LineTotals::unitsPerHour() const
{
    // Under a second there is no useful rate, and a zero duration would divide by zero.
    if (running < std::chrono::seconds(1))
        return 0;
    return updated * 3600.0 / std::chrono::duration<double>(running).count();
}

const char* outcomeWord(UnitOutcome outcome)
{
    switch (outcome) {
    case UnitOutcome::Updated: return "updated";
    case UnitOutcome::Failed: return "failed";
    case UnitOutcome::Skipped: return "skipped";
    }
    return "";
}

std::string rowsWaitingText(int rows)
{
    return "log in use by another program: " + std::to_string(rows) + (rows == 1 ? " row" : " rows") + " waiting";
}

LineLedger::LineLedger(std::optional<int> units) : units_(units)
{
    if (units_ && *units_ <= 0)
        finishing_ = true;
}

bool LineLedger::wasUpdated(const std::string& hardwareAddress) const
{
    const std::lock_guard lock(mutex_);
    return !hardwareAddress.empty() && updatedUnits_.contains(hardwareAddress);
}

bool LineLedger::reserve(const std::string& hardwareAddress)
{
    const std::lock_guard lock(mutex_);
    // With a batch of 10, 8 updated and 2 running refuse an eleventh start; if one of those fails,
    // 8 + 1 lets another begin.
    if (finishing_ || (units_ && updated_ + running_ >= *units_))
        return false;
    if (!hardwareAddress.empty() && (runningUnits_.contains(hardwareAddress) || updatedUnits_.contains(hardwareAddress)))
        return false;
    ++running_;
    if (!hardwareAddress.empty())
        runningUnits_.insert(hardwareAddress);
    return true;
}

void LineLedger::updated(const std::string& reserved, const std::string& hardwareAddress)
{
    const std::lock_guard lock(mutex_);
    --running_;
    // Erases the address reserve was given, which may differ from the one the update found.
    runningUnits_.erase(reserved);
    ++updated_;
    if (!hardwareAddress.empty())
        updatedUnits_.insert(hardwareAddress);
    if (units_ && updated_ >= *units_)
        finishing_ = true;
}

void LineLedger::failed(const std::string& reserved)
{
    const std::lock_guard lock(mutex_);
    --running_;
    runningUnits_.erase(reserved);
    ++failed_;
}

bool LineLedger::skipped(const std::string& hardwareAddress)
{
    const std::lock_guard lock(mutex_);
    if (!hardwareAddress.empty() && !skippedUnits_.insert(hardwareAddress).second)
        return false;
    ++skipped_;
    return true;
}

LineTotals LineLedger::totals(std::chrono::milliseconds running) const
{
    const std::lock_guard lock(mutex_);
    return {updated_, failed_, skipped_, running};
}

void LineLedger::abort()
{
    aborting_ = true;
    finishing_ = true;
}

}  // namespace station
