#include "station/LinkPlaces.h"

#include "net/HardwareAddress.h"
#include "net/NetworkInterface.h"
#include "station/OperationRun.h"

namespace station {
namespace {

LinkPlaceAccess::UpdateRunner unitUpdate(const std::string& host, const std::string& imagePath,
                                         const std::string& interfaceName, const StartRecord& startRecord)
{
    return [=](zenvar::AdapterLink& link, const Sighting& unit, zenvar::SessionObserver& observer) {
        const auto kept = startRecord ? startRecord(interfaceName) : nullptr;
        OperationRequest request;
        request.operation = Operation::Update;
        request.host = host;
        request.interfaceName = interfaceName;
        request.imagePath = imagePath;
        request.hardwareAddress = unit.hardwareAddress;
        const OperationResult result = runOperation(request, link, {observer, zenvar::sleepFor, nullptr, kept.get()});
        // The update itself showed nothing: its place shows its end.
        finishRecord(kept.get(), result);
        return result;
    };
}

class NetworkPlaces : public PlaceSource {
public:
    std::unique_ptr<LinePlaces> open(const LineSettings& settings, const StartRecord& startRecord) override
    {
        return std::make_unique<LinkPlaces>(placeInterfaces(settings), settings.host, settings.imagePath, startRecord,
                                            settings.lockHolder);
    }
};

}  // namespace

PlaceSource& networkPlaces()
{
    static NetworkPlaces places;
    return places;
}

LinkPlaces::LinkPlaces(const std::vector<std::string>& interfaces, const std::string& host,
                       const std::string& imagePath, StartRecord startRecord, const std::string& program)
{
    for (const std::string& interfaceName : interfaces) {
        Place& place = places_.emplace_back();
        place.interfaceName = interfaceName;
        place.link.InterfaceName = interfaceName;
        // Refused at the start; from then on the interface is followed by its name.
        if (!interfaceName.empty())
            place.lock.emplace(net::lockInterfaceNamed(interfaceName, program));
        place.access = std::make_unique<LinkPlaceAccess>(
            place.link, host, interfaceName, unitUpdate(host, imagePath, interfaceName, startRecord),
            [](std::uint32_t address, const std::string& name) {
                return net::hardwareAddressOf(address, name).value_or("");
            });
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
