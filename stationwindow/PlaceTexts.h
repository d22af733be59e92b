#pragma once

#include "station/LineEvents.h"

#include <string>

namespace stationwindow {

// A place's state as its row says it: "waiting for a unit", "updating 47 %",
// "done: turn power off", "FAILED: checksum error, cycle power", "skipped: current",
// "no interface pc3" for a place on interfaceName pc3.
std::string placeStateText(const station::PlaceStatus& status, const std::string& interfaceName);
// A place's state once the line has stopped: "stopped", or what its unit still
// needs, "done: turn power off; stopped".
std::string stoppedPlaceText(const station::PlaceStatus& status, const std::string& interfaceName);
// What a screen reader hears when a unit ends: "wlan2: updated, 00:11:22:33:44:55".
std::string unitEndedText(const station::UnitResult& unit);
// "Updated: 12   Failed: 1   Skipped: 2   Units per hour: 40.0   Log: /path/line.csv", then
// what the log could not take: "   Not logged: 1", "   (log in use by another program: 3 rows waiting)".
std::string totalsText(const station::LineTotals& totals, const std::string& logPath);

}  // namespace stationwindow
