#include "stationwindow/NetworkPlaces.h"

#include "link/AdapterLink.h"
#include "net/NetworkInterface.h"
#include "net/UdpSocket.h"
#include "record/RecordFolder.h"

namespace stationwindow {
namespace {

// Every adapter answers at this address on its own access point, so each place
// needs an interface of its own on that subnet.
constexpr const char* kAdapterAddress = zenvar::kAdapterHost;

}  // namespace

NetworkPlaces::NetworkPlaces(record::RecordWarning warning) : warning_(std::move(warning)) {}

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

std::vector<station::PlaceSetup> NetworkPlaces::open(const std::vector<std::string>& interfaces,
                                                     const std::string& imagePath)
{
    places_.reset();
    places_ = std::make_unique<station::LinkPlaces>(
        interfaces, kAdapterAddress, imagePath, [this, imagePath](const std::string& interfaceName) {
            record::RecordHeader header;
            header.program = "zenvar-station";
            header.operation = "update";
            header.target = kAdapterAddress;
            header.interface = interfaceName;
            header.imagePath = imagePath;
            return std::make_unique<record::OperationRecord>(record::defaultRecordFolder(), header, warning_);
        },
        "zenvar-station");
    return places_->setups();
}

}  // namespace stationwindow
