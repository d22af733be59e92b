#pragma once

#include "station/LineEvents.h"
#include "station/LineLedger.h"
#include "station/PlaceAccess.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace station {

// How a line treats the units in front of its places.
struct LineRules {
    std::optional<std::string> skipVersion;  // units whose firmware runs it are left as they are
};

// One place of the line: probes until a unit answers, updates it (or finds it
// updated earlier, or current), shows the result until the unit is gone or another
// one answers, and waits for the next. A unit is the one that answered the probe,
// known by the hardware address it answered with; another address is another unit.
// Without its interface the place says so, and comes back when the interface does.
// Driven one round at a time, so that a test can run several places in any order on
// one thread.
class LinePlace {
public:
    // Called with each unit's outcome, on the place's thread.
    using UnitEnded = std::function<void(const UnitResult&)>;

    LinePlace(std::size_t index, std::string interfaceName, PlaceAccess& access, const LineRules& rules,
              LineLedger& ledger, LineObserver& observer, UnitEnded unitEnded);

    // One round: a probe and what its answer calls for. A round takes at least
    // kRoundTime of the place's time, so that a probe that fails at once (an
    // interface without its address) does not spin. False once the place is done:
    // the line is finishing and no update runs here.
    bool round();

    static constexpr std::chrono::milliseconds kRoundTime{400};

private:
    void answered(const Sighting& unit);
    void unanswered(bool noInterface);
    void meet(const Sighting& unit);
    void update(const Sighting& unit);
    void show(PlaceState state, const std::string& hardwareAddress, const std::string& reason = "",
              bool updatedEarlier = false);
    void restUntil(std::chrono::milliseconds moment);

    const std::size_t index_;
    const std::string interfaceName_;
    PlaceAccess& access_;
    const LineRules& rules_;
    LineLedger& ledger_;
    LineObserver& observer_;
    const UnitEnded unitEnded_;
    PlaceStatus status_;
    std::optional<Sighting> shown_;  // the unit whose result the place shows
    bool interfaceLost_ = false;     // under the failure shown: its unit may have been powered again since
};

}  // namespace station
