#pragma once

#include "record/OperationRecord.h"
#include "station/LinkPlaces.h"
#include "stationwindow/PlaceSource.h"

#include <memory>

namespace stationwindow {

// Places on the system's interfaces, reaching the adapters at their address; every
// update leaves a record in the user's record folder.
class NetworkPlaces : public PlaceSource {
public:
    explicit NetworkPlaces(record::RecordWarning warning);

    std::vector<PlaceChoice> choices() override;
    std::vector<station::PlaceSetup> open(const std::vector<std::string>& interfaces,
                                          const std::string& imagePath) override;
    void close() override { places_.reset(); }

private:
    const record::RecordWarning warning_;
    std::unique_ptr<station::LinkPlaces> places_;
};

}  // namespace stationwindow
