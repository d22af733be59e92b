#pragma once

#include "station/PlaceSource.h"

#include <string>
#include <vector>

namespace stationwindow {

// A network interface a place can be on, as its check box shows it.
struct PlaceChoice {
    std::string interfaceName;
    std::string address;  // "192.168.4.2/24"; empty: none on the adapters' subnet now
};

// Where the window's places come from, the line's as the line engine takes them:
// the system's network interfaces, or in tests units played in virtual time; and the
// interfaces it offers for them.
class PlaceSource : public station::PlaceSource {
public:
    // The interfaces on the adapter's subnet now, with a link or without (a unit
    // switched off takes its access point with it). Raises what the system raises
    // when it cannot list them.
    virtual std::vector<PlaceChoice> choices() = 0;
};

}  // namespace stationwindow
