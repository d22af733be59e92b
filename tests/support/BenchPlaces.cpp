#include "support/BenchPlaces.h"

#include "net/InterfaceLock.h"
#include "net/NetworkInterface.h"
#include "record/PathText.h"
#include "station/OperationRun.h"

#include <algorithm>
#include <stdexcept>

namespace {

class OpenBench : public station::LinePlaces {
public:
    explicit OpenBench(std::atomic<int>& closes) : closes_(closes) {}
    ~OpenBench() override { ++closes_; }

    std::vector<station::PlaceSetup> setups() override { return setups_; }

    std::vector<std::shared_ptr<BenchPlace>> places;
    std::vector<station::PlaceSetup> setups_;

private:
    std::atomic<int>& closes_;
};

}  // namespace

std::unique_ptr<station::LinePlaces> BenchPlaces::openPlaces(const station::LineSettings& settings,
                                                              const station::StartRecord& startRecord)
{
    const std::vector<std::string> interfaces = station::placeInterfaces(settings);
    const auto named = [&](const std::string& name) {
        return !name.empty() && std::find(interfaces.begin(), interfaces.end(), name) != interfaces.end();
    };
    if (named(gone))
        throw net::InterfaceError(gone, net::InterfaceError::Reason::Unknown, {});
    if (named(inUse))
        throw net::InterfaceInUse(inUse, {"zenvar-flash line", 4242});
    if (named(unlockable))
        throw std::runtime_error("Cannot lock the interface " + unlockable + ": Permission denied");
    opened = interfaces;
    auto bench = std::make_unique<OpenBench>(closes);
    for (const std::string& name : interfaces) {
        if (played.contains(name)) {
            bench->setups_.push_back({name, *played.at(name)});
            continue;
        }
        auto place = std::make_shared<BenchPlace>(
            visits[name], [name, startRecord, image = settings.imagePath](
                              zenvar::AdapterLink& link, const station::Sighting&, zenvar::SessionObserver& observer) {
                const auto kept = startRecord ? startRecord(name) : nullptr;
                station::OperationResult result = benchUpdate(dynamic_cast<ScriptedLink&>(link), observer, image);
                if (kept && !kept->path().empty())
                    result.recordPath = record::pathText(kept->path());
                station::finishRecord(kept.get(), result);
                return result;
            });
        if (made)
            made(name, *place);
        bench->setups_.push_back({name, place->access});
        bench->places.push_back(place);
    }
    places = bench->places;
    return bench;
}
