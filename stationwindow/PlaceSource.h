#pragma once

#include "station/ProductionLine.h"

#include <string>
#include <vector>

namespace stationwindow {

// A network interface a place can be on, as its check box shows it.
struct PlaceChoice {
    std::string interfaceName;
    std::string address;  // "192.168.4.2/24"; empty: none on the adapters' subnet now
};

// Where the window's places come from: the system's network interfaces, or in
// tests units played in virtual time.
class PlaceSource {
public:
    virtual ~PlaceSource() = default;

    // The interfaces on the adapter's subnet now, with a link or without (a unit
    // switched off takes its access point with it). Raises what the system raises
    // when it cannot list them.
    virtual std::vector<PlaceChoice> choices() = 0;
    // The places of a line on these interfaces, each unit updated from imagePath.
    // They live until the next call, or close(). Raises net::InterfaceInUse for an
    // interface that another of our programs talks through.
    virtual std::vector<station::PlaceSetup> open(const std::vector<std::string>& interfaces,
                                                  const std::string& imagePath) = 0;
    // The line on the places of the last open() has ended: they let go of their
    // interfaces, for other programs.
    virtual void close() = 0;
};

}  // namespace stationwindow
