#pragma once

#include "link/AdapterLink.h"
#include "station/PlaceAccess.h"
#include "update/Pause.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace station {

// A place of the line over its own link, which talks through the place's interface
// alone. Its probes are detections that wait for each answer as long as an
// update's detection does, so that a slow unit is found as surely as a quick one,
// and that end where the first command goes unanswered: where no unit stands, a
// probe sends one command and takes about a second.
class LinkPlaceAccess : public PlaceAccess {
public:
    // The whole single update of the unit over the link, its record included.
    using UpdateRunner = std::function<OperationResult(zenvar::AdapterLink& link, const Sighting& unit,
                                                       zenvar::SessionObserver& observer)>;
    // The hardware address that answers for address on the interface of that name
    // now (empty name: on any); empty when unknown.
    using NeighbourLookup = std::function<std::string(std::uint32_t address, const std::string& interfaceName)>;
    using Clock = std::function<std::chrono::milliseconds()>;

    // interfaceName: the one the link talks through; empty: any.
    LinkPlaceAccess(zenvar::AdapterLink& link, std::string host, std::string interfaceName, UpdateRunner update,
                    NeighbourLookup lookUp, zenvar::Pause pause = zenvar::sleepFor, Clock clock = steadyMilliseconds);

    Sighting probe() override;
    OperationResult update(const Sighting& unit, zenvar::SessionObserver& observer) override;
    std::chrono::milliseconds now() override { return clock_(); }
    void pause(std::chrono::milliseconds duration) override { pause_(duration); }

    static std::chrono::milliseconds steadyMilliseconds();

private:
    zenvar::AdapterLink& link_;
    const std::string host_;
    const std::string interfaceName_;
    const UpdateRunner update_;
    const NeighbourLookup lookUp_;
    const zenvar::Pause pause_;
    const Clock clock_;
};

}  // namespace station
