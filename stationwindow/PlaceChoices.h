#pragma once

#include "stationwindow/PlaceSource.h"

#include <string>
#include <vector>

namespace stationwindow {

// The places a window offers after a Refresh: the interfaces found on the adapters'
// subnet, and each ticked one whatever became of it (its unit may be off, or its
// dongle out for a moment), every one once, in the order of their names as people
// count (wlan2 before wlan10), so that a dongle plugged in again keeps its box.
std::vector<PlaceChoice> placeChoices(std::vector<PlaceChoice> found, const std::vector<std::string>& ticked);

// True when a comes before b: runs of digits are compared as numbers.
bool namedBefore(const std::string& a, const std::string& b);

}  // namespace stationwindow
