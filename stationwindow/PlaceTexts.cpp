#include "stationwindow/PlaceTexts.h"

#include <cstdio>

namespace stationwindow {

std::string placeStateText(const station::PlaceStatus& status, const std::string& interfaceName)
{
    switch (status.state) {
    case station::PlaceState::Waiting: return "waiting for a unit";
    case station::PlaceState::Updating: return "updating " + std::to_string(status.progress.percent) + " %";
    case station::PlaceState::Done:
        return status.updatedEarlier ? "done earlier: turn power off" : "done: turn power off";
    case station::PlaceState::Failed: return "FAILED: " + status.reason + ", cycle power";
    case station::PlaceState::Skipped: return "skipped: current";
    case station::PlaceState::NoInterface: return "no interface " + interfaceName;
    }
    return "";
}

std::string stoppedPlaceText(const station::PlaceStatus& status, const std::string& interfaceName)
{
    if (status.state == station::PlaceState::Waiting)
        return "stopped";
    return placeStateText(status, interfaceName) + "; stopped";
}

std::string unitEndedText(const station::UnitResult& unit)
{
    return unit.interfaceName + ": " + station::outcomeWord(unit.outcome) + ", " +
           (unit.hardwareAddress.empty() ? "hardware address unknown" : unit.hardwareAddress);
}

std::string totalsText(const station::LineTotals& totals, const std::string& logPath)
{
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", totals.unitsPerHour());
    return "Updated: " + std::to_string(totals.updated) + "   Failed: " + std::to_string(totals.failed) +
           "   Skipped: " + std::to_string(totals.skipped) + "   Units per hour: " + rate + "   Log: " + logPath +
           (totals.notLogged > 0 ? "   Not logged: " + std::to_string(totals.notLogged) : "") +
           (totals.rowsWaiting > 0 ? "   (" + station::rowsWaitingText(totals.rowsWaiting) + ")" : "");
}

}  // namespace stationwindow
