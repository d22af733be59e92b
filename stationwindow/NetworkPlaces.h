#pragma once

#include "stationwindow/PlaceSource.h"

namespace stationwindow {

// Places on the system's interfaces, reaching the adapters at their address.
class NetworkPlaces : public PlaceSource {
public:
    std::vector<PlaceChoice> choices() override;
    std::unique_ptr<station::LinePlaces> open(const station::LineSettings& settings,
                                              const station::StartRecord& startRecord) override;
};

}  // namespace stationwindow
