#pragma once

#include "station/PlaceSource.h"
#include "support/BenchPlace.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The places of a line on a bench in virtual time, as a place source: one bench
// place for each interface, with the units visits has for it (the one place of no
// interface under ""), whose updates run as the tests' bench runs them, each with the
// record the line starts for it; or a place the test plays itself. An interface may
// be gone from the system or held by another program, as the system's would be.
class BenchPlaces {
public:
    std::map<std::string, std::vector<UnitVisit>> visits;
    std::map<std::string, station::PlaceAccess*> played;  // places the test plays itself, by interface
    // Each bench place as it is made, before the line runs: for a test to watch its link.
    std::function<void(const std::string& interfaceName, BenchPlace& place)> made;
    std::string gone;        // the system has no interface of this name
    std::string inUse;       // "zenvar-flash line (process 4242)" holds it
    std::string unlockable;  // its lock cannot be taken

    std::vector<std::string> opened;                  // the interfaces of the last line
    std::vector<std::shared_ptr<BenchPlace>> places;  // its bench places, kept after it let go of them
    std::atomic<int> closes = 0;                      // lines that let go of their places

    std::unique_ptr<station::LinePlaces> openPlaces(const station::LineSettings& settings,
                                                    const station::StartRecord& startRecord);
};

class BenchSource : public station::PlaceSource, public BenchPlaces {
public:
    std::unique_ptr<station::LinePlaces> open(const station::LineSettings& settings,
                                              const station::StartRecord& startRecord) override
    {
        return openPlaces(settings, startRecord);
    }
};
