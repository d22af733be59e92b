#pragma once

#include "link/AdapterLink.h"
#include "station/PlaceAccess.h"
#include "update/Pause.h"

#include <chrono>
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
    using UpdateRunner =
        std::function<OperationResult(zenvar::AdapterLink& link, const Sighting& unit, zenvar::SessionObserver& observer)>;
    // The hardware address of whoever sent from that address; empty when unknown.
    using Identify = std::function<std::string(const net::Endpoint& sender)>;
    using Clock = std::function<std::chrono::milliseconds()>;

    LinkPlaceAccess(zenvar::AdapterLink& link, std::string host, UpdateRunner update, Identify identify,
                    zenvar::Pause pause = zenvar::sleepFor, Clock clock = steadyMilliseconds);

    Sighting probe() override;
    OperationResult update(const Sighting& unit, zenvar::SessionObserver& observer) override;
    std::chrono::milliseconds now() override { return clock_(); }
    void pause(std::chrono::milliseconds duration) override { pause_(duration); }

    static std::chrono::milliseconds steadyMilliseconds();

private:
    zenvar::AdapterLink& link_;
    const std::string host_;
    const UpdateRunner update_;
    const Identify identify_;
    const zenvar::Pause pause_;
    const Clock clock_;
};

}  // namespace station
