#include "stationwindow/NetworkPlaces.h"

#include "net/NetworkInterface.h"
#include "record/RecordFolder.h"

namespace stationwindow {
namespace {

// Every adapter answers at this address on its own access point, so each place
// needs an interface of its own on that subnet.
constexpr char kAdapterAddress[] = "192.168.4.1";
constexpr std::uint32_t kAdapterAddressValue = (192u << 24) | (168u << 16) | (4u << 8) | 1u;

}  // namespace

NetworkPlaces::NetworkPlaces(record::RecordWarning warning) : warning_(std::move(warning)) {}

std::vector<PlaceChoice> NetworkPlaces::choices()
{
    // Up or not: a dongle whose unit is switched off has no link until the next one comes up.
    std::vector<PlaceChoice> choices;
    for (const net::NetworkInterface& each : net::listInterfaces()) {
        if (const auto address = each.addressFor(kAdapterAddressValue); address && !each.loopback)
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
