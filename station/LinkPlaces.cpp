#include "station/LinkPlaces.h"

#include "net/HardwareAddress.h"
#include "net/NetworkInterface.h"
#include "station/OperationRun.h"

namespace station {
namespace {

LinkPlaceAccess::UpdateRunner unitUpdate(const std::string& host, const std::string& imagePath,
                                         const std::string& interfaceName, unsigned interfaceIndex,
                                         const LinkPlaces::StartRecord& startRecord)
{
    return [=](zenvar::AdapterLink& link, zenvar::SessionObserver& observer) {
        const auto kept = startRecord ? startRecord(interfaceName) : nullptr;
        OperationRequest request;
        request.operation = Operation::Update;
        request.host = host;
        request.interfaceName = interfaceName;
        request.interfaceIndex = interfaceIndex;
        request.imagePath = imagePath;
        const OperationResult result = runOperation(request, link, {observer, zenvar::sleepFor, nullptr, kept.get()});
        // The record keeps the lines a single update would have shown.
        const std::string told = result.succeeded() ? "" : result.message + "\n";
        finishRecord(kept.get(), result, told, result.succeeded() ? result.message + "\n" : "");
        return result;
    };
}

}  // namespace

LinkPlaces::LinkPlaces(const std::vector<std::string>& interfaces, const std::string& host,
                       const std::string& imagePath, StartRecord startRecord, const std::string& program)
{
    for (const std::string& interfaceName : interfaces) {
        Place& place = places_.emplace_back();
        place.interfaceName = interfaceName;
        place.link.InterfaceName = interfaceName;
        unsigned index = 0;
        if (!interfaceName.empty()) {
            const net::NetworkInterface found = net::findInterface(interfaceName);
            index = found.index;
            place.lock.emplace(found.name, program);
        }
        place.access = std::make_unique<LinkPlaceAccess>(
            place.link, host, unitUpdate(host, imagePath, interfaceName, index, startRecord),
            [index](const net::Endpoint& sender) { return net::hardwareAddressOf(sender.address, index).value_or(""); });
    }
}

std::vector<PlaceSetup> LinkPlaces::setups()
{
    std::vector<PlaceSetup> setups;
    for (Place& place : places_)
        setups.push_back({place.interfaceName, *place.access});
    return setups;
}

}  // namespace station
