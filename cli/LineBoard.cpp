#include "LineBoard.h"

#include <algorithm>
#include <cstdio>

namespace flash {

LineBoard::LineBoard(std::vector<std::string> placeNames) : names_(std::move(placeNames))
{
    // One status per place, under the index that placeChanged() is given; that index must be below
    // the number of names.
    news_.places.resize(names_.size());
}

void LineBoard::placeChanged(std::size_t place, const station::PlaceStatus& status)
{
    tell([&](News& news) {
        const bool newState = news.places[place].state != status.state;
        news.places[place] = status;
        // A log gets the changes of state; the table shows the progress too.
        if (newState)
            news.lines.push_back(names_[place] + ": " +
                                 (status.hardwareAddress.empty() ? "" : status.hardwareAddress + ": ") +
                                 placeStateText(status, names_[place]));
    });
}

void LineBoard::unitEnded(const station::UnitResult& unit, const station::LineTotals& totals)
{
    tell([&](News& news) {
        news.endedUnits.push_back(unit);
        news.totals = totals;
    });
}

void LineBoard::logFailed(const std::string& reason)
{
    tell([&](News& news) { news.logFailures.push_back(reason); });
}

void LineBoard::logMadeAgain()
{
    tell([](News& news) { ++news.logMadeAgain; });
}

void LineBoard::rowsWaiting(int rows)
{
    tell([&](News& news) {
        news.totals.rowsWaiting = rows;
        news.rowsWaitingChanged = true;
    });
}

void LineBoard::recordNotKept(const std::string& reason)
{
    tell([&](News& news) { news.recordsNotKept.push_back(reason); });
}

void LineBoard::stopping(station::Stopping stage)
{
    tell([&](News& news) { news.stops.push_back(stage); });
}

void LineBoard::lineEnded(const station::LineEnd&)
{
    tell([](News& news) { news.ended = true; });
}

void LineBoard::tell(const std::function<void(News&)>& change)
{
    const std::lock_guard lock(mutex_);
    change(news_);
    fresh_ = true;
    changed_.notify_one();
}

LineBoard::News LineBoard::take(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return fresh_; });
    fresh_ = false;
    News taken = news_;
    news_.endedUnits.clear();
    news_.lines.clear();
    news_.logFailures.clear();
    news_.logMadeAgain = 0;
    news_.rowsWaitingChanged = false;
    news_.recordsNotKept.clear();
    news_.stops.clear();
    return taken;
}

std::string placeStateText(const station::PlaceStatus& status, const std::string& interfaceName)
{
    switch (status.state) {
    case station::PlaceState::Waiting: return "waiting";
    case station::PlaceState::Updating: {
        if (status.progress.blocks == 0)
            return "updating";
        char text[64];
        std::snprintf(text, sizeof text, "updating %d%% block %d of %d", status.progress.percent,
                      status.progress.blocksSent, status.progress.blocks);
        return text;
    }
    case station::PlaceState::Done: return "done, turn power off";
    case station::PlaceState::Failed: return "FAILED: " + status.reason + ", cycle power";
    case station::PlaceState::Skipped: return "skipped: current";
    case station::PlaceState::NoInterface: return "no interface " + interfaceName;
    }
    return "";
}

std::string placeRow(const std::string& name, const station::PlaceStatus& status, std::size_t nameWidth)
{
    std::string row = name;
    row.resize(std::max(nameWidth, name.size()), ' ');
    std::string address = status.hardwareAddress.empty() ? "-" : status.hardwareAddress;
    address.resize(std::max<std::size_t>(address.size(), 17), ' ');
    return row + "  " + address + "  " + placeStateText(status, name);
}

std::string totalsText(const station::LineTotals& totals, const std::string& logPath)
{
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", totals.unitsPerHour());
    return "updated " + std::to_string(totals.updated) + ", failed " + std::to_string(totals.failed) + ", skipped " +
           std::to_string(totals.skipped) + ", " + rate + " units/h, log: " + (logPath.empty() ? "none" : logPath) +
           (totals.notLogged > 0 ? ", not logged " + std::to_string(totals.notLogged) : "") +
           (totals.rowsWaiting > 0 ? ", " + station::rowsWaitingText(totals.rowsWaiting) : "");
}

}  // namespace flash
