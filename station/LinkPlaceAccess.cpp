/*
 * Lets a place probe and update through one link. A probe runs detection with a shortened read
 * timeout and turns the answer into a Sighting; an update is handed to the supplied runner over
 * the same link. The timeout is therefore link state that both share, and each probe puts it back.
 */
#include "station/LinkPlaceAccess.h"

#include "net/SocketError.h"
#include "update/AdapterSession.h"
#include "update/OnScopeExit.h"

namespace station {

LinkPlaceAccess::LinkPlaceAccess(zenvar::AdapterLink& link, std::string host, UpdateRunner update, Identify identify,
                                 zenvar::Pause pause, Clock clock)
    : link_(link),
      host_(std::move(host)),
      update_(std::move(update)),
      identify_(std::move(identify)),
      pause_(std::move(pause)),
      clock_(std::move(clock))
{
}

std::chrono::milliseconds LinkPlaceAccess::steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

Sighting LinkPlaceAccess::probe()
{
    zenvar::SessionObserver unheard;
    zenvar::AdapterSession session(link_, unheard, pause_);
    const std::uint32_t usualWait = link_.ReadTimeout();
    // The counter is raised before the test, so probes 1 to 7 wait briefly and the 8th keeps the
    // usual timeout.
    if (++probes_ % kPatientProbe != 0)
        link_.SetTimeout(kProbeReplyWait);
    // Restores the timeout on each way out, including the early returns and exceptions; otherwise
    // a following update would run with the short wait.
    const zenvar::OnScopeExit usualTimeout([&] { link_.SetTimeout(usualWait); });
    Sighting unit;
    try {
        unit.found = session.ConnectAdapter(host_);
    } catch (const net::SocketError&) {
        // Refused, unreachable, an interface down or without its address: nobody there.
        return {};
    }
    if (!unit.found)
        return unit;
    const zenvar::SessionReport found = session.Report();
    unit.bootloader = found.bootloader;
    if (!found.bootloader)
        unit.version = found.version;
    // Uses the sender of the reply rather than host_, since the host may be a broadcast address.
    unit.hardwareAddress = identify_(link_.LastSender());
    return unit;
}

OperationResult LinkPlaceAccess::update(zenvar::SessionObserver& observer)
{
    return update_(link_, observer);
}

}  // namespace station
