#pragma once

#include "station/OperationResult.h"
#include "update/SessionObserver.h"

#include <chrono>
#include <string>

namespace station {

// What answered a probe of a place of the line.
struct Sighting {
    bool found = false;
    bool bootloader = false;      // found in its boot loader, else running its firmware
    std::string version;          // the firmware's version text, as `version` prints it
    std::string hardwareAddress;  // empty: unknown (loopback)
    bool noInterface = false;     // none answered: the system has no interface of the place's name

    // The same unit as other, as far as the line can tell: only two hardware
    // addresses that differ tell two units apart. Where one is unknown, whatever
    // answers is taken for the unit that was there, so that no unit is updated twice.
    bool sameUnit(const Sighting& other) const
    {
        return hardwareAddress.empty() || other.hardwareAddress.empty() || hardwareAddress == other.hardwareAddress;
    }
};

// What a place of the line does with whatever stands in front of it. The real one
// talks over the place's own link; tests play units in virtual time.
class PlaceAccess {
public:
    virtual ~PlaceAccess() = default;

    // Detection, which ends where its first command goes unanswered. Nothing
    // answering, a socket error and an interface that is down or has no address all
    // mean that no unit is there; an interface the system no longer has says so.
    virtual Sighting probe() = 0;
    // Exactly what a single update exchanges, its own detection included, for the
    // unit a probe found, whose hardware address its record names; observer hears
    // the progress and is asked before every block whether to stop.
    virtual OperationResult update(const Sighting& unit, zenvar::SessionObserver& observer) = 0;

    // The place's time, and a plain wait in it.
    virtual std::chrono::milliseconds now() = 0;
    virtual void pause(std::chrono::milliseconds duration) = 0;
};

}  // namespace station
