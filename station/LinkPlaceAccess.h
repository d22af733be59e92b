#pragma once

#include "link/AdapterLink.h"
#include "station/PlaceAccess.h"
#include "update/Pause.h"

#include <chrono>
#include <functional>
#include <string>

namespace station {

// A place of the line over its own link, which talks through the place's interface
// alone. Its probes are detections whose reads wait briefly: when nothing answers,
// one takes about PlaceAccess's round and sends nothing but the detection commands.
class LinkPlaceAccess : public PlaceAccess {
public:
    // The whole single update over the link, its record included.
    using UpdateRunner = std::function<OperationResult(zenvar::AdapterLink& link, zenvar::SessionObserver& observer)>;
    // The hardware address of whoever sent from that address; empty when unknown.
    using Identify = std::function<std::string(const net::Endpoint& sender)>;
    using Clock = std::function<std::chrono::milliseconds()>;

    LinkPlaceAccess(zenvar::AdapterLink& link, std::string host, UpdateRunner update, Identify identify,
                    zenvar::Pause pause = zenvar::sleepFor, Clock clock = steadyMilliseconds);

    Sighting probe() override;
    OperationResult update(zenvar::SessionObserver& observer) override;
    std::chrono::milliseconds now() override { return clock_(); }
    void pause(std::chrono::milliseconds duration) override { pause_(duration); }

    // How long a probe's read waits for its reply: adapters answer within a few
    // milliseconds, and three waits and detection's pause make one round. Every
    // kPatientProbe-th probe waits as long as an update's detection does, so that a
    // unit whose replies are slow is found too, if later.
    static constexpr std::uint32_t kProbeReplyWait = 100;
    static constexpr int kPatientProbe = 8;

    static std::chrono::milliseconds steadyMilliseconds();

private:
    zenvar::AdapterLink& link_;
    const std::string host_;
    const UpdateRunner update_;
    const Identify identify_;
    const zenvar::Pause pause_;
    const Clock clock_;
    int probes_ = 0;
};

}  // namespace station
