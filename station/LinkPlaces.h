#pragma once

#include "link/ComPort.h"
#include "net/InterfaceLock.h"
#include "station/LinkPlaceAccess.h"
#include "station/PlaceSource.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace station {

// The places of a line over the system's network: a link of its own through each
// interface (an empty name: the one adapter at the host, wherever it answers), and
// every unit's update exactly as a single update runs it, with its own record. Each
// interface is locked for program while the places live, so that no other of our
// programs runs a transfer into the controllers behind them meanwhile.
class LinkPlaces : public LinePlaces {
public:
    // Raises net::InterfaceError for an interface the system does not have, and
    // net::InterfaceInUse for one that another program holds.
    LinkPlaces(const std::vector<std::string>& interfaces, const std::string& host, const std::string& imagePath,
               StartRecord startRecord, const std::string& program);
    LinkPlaces(const LinkPlaces&) = delete;
    LinkPlaces& operator=(const LinkPlaces&) = delete;

    std::vector<PlaceSetup> setups() override;

private:
    struct Place {
        std::string interfaceName;
        std::optional<net::InterfaceLock> lock;
        zenvar::TCOMPort link;
        std::unique_ptr<LinkPlaceAccess> access;
    };

    std::deque<Place> places_;
};

}  // namespace station
