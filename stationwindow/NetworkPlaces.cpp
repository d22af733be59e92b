#include "stationwindow/NetworkPlaces.h"

#include "link/AdapterLink.h"
#include "net/NetworkInterface.h"
#include "net/UdpSocket.h"

namespace stationwindow {
namespace {

// Every adapter answers at this address on its own access point, so each place
// needs an interface of its own on that subnet.
constexpr const char* kAdapterAddress = zenvar::kAdapterHost;

}  // namespace

std::vector<PlaceChoice> NetworkPlaces::choices()
{
    // Up or not: a dongle whose unit is switched off has no link until the next one comes up.
    std::vector<PlaceChoice> choices;
    const std::uint32_t adapter = net::resolveIPv4(kAdapterAddress);
    for (const net::NetworkInterface& each : net::listInterfaces()) {
        if (const auto address = each.addressFor(adapter); address && !each.loopback)
            choices.push_back({each.name, address->toString()});
    }
    return choices;
}

std::unique_ptr<station::LinePlaces> NetworkPlaces::open(const station::LineSettings& settings,
                                                         const station::StartRecord& startRecord)
{
    return station::networkPlaces().open(settings, startRecord);
}

}  // namespace stationwindow
