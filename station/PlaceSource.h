#pragma once

#include "record/OperationRecord.h"
#include "station/LineSettings.h"
#include "station/ProductionLine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace station {

// The record of one unit's update at the place on interfaceName; null: none is kept.
using StartRecord = std::function<std::unique_ptr<record::OperationRecord>(const std::string& interfaceName)>;

// The places of one line, held while the object lives: their links, and the locks of
// their interfaces, which are made and let go on one thread.
class LinePlaces {
public:
    virtual ~LinePlaces() = default;
    // For the line, one for each of placeInterfaces(settings) in that order; they live
    // as long as this object.
    virtual std::vector<PlaceSetup> setups() = 0;
};

// Where a line's places come from: the system's network interfaces, or in tests a
// bench whose units come and go in virtual time.
class PlaceSource {
public:
    virtual ~PlaceSource() = default;
    // The places of a line of settings, each unit updated exactly as a single update
    // runs, its record started by startRecord. Raises net::InterfaceError for an
    // interface the system does not have (or that has no IPv4 address),
    // net::InterfaceInUse for one that another of our programs holds, and what the
    // system raises when it cannot lock one.
    virtual std::unique_ptr<LinePlaces> open(const LineSettings& settings, const StartRecord& startRecord) = 0;
};

// The system's network: a link of each place's own through its interface (LinkPlaces).
PlaceSource& networkPlaces();

}  // namespace station
