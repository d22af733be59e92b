#pragma once

#include "station/OperationResult.h"
#include "station/PlaceAccess.h"
#include "update/SessionObserver.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace station {

// Where a place of the line stands.
enum class PlaceState {
    Waiting,      // for a unit: probing
    Updating,     // the unit in front of it
    Done,         // updated: turn its power off
    Failed,       // not updated: cycle its power and it is tried again
    Skipped,      // it already runs the version to skip
    NoInterface,  // the system has not got the place's interface: its dongle is unplugged
};

// What a front end shows for a place.
struct PlaceStatus {
    PlaceState state = PlaceState::Waiting;
    std::string hardwareAddress;        // of the unit shown; empty: unknown or none
    zenvar::TransferProgress progress;  // Updating: as far as the adapter confirmed
    std::string reason;                 // Failed: why, in a few words (FailureReason.h)
    bool updatedEarlier = false;        // Done: in this line, before; not now
};

enum class UnitOutcome { Updated, Failed, Skipped };

// One unit's outcome: what the production log keeps of it.
struct UnitResult {
    std::size_t place = 0;
    std::string interfaceName;
    UnitOutcome outcome = UnitOutcome::Updated;
    Sighting found;          // what the probe found in front of the place
    // The unit's: the probe's, else the one its update learned; empty: unknown.
    std::string hardwareAddress;
    OperationResult update;  // the update's own result; Skipped: none ran
    std::chrono::system_clock::time_point startedAt{};
    double seconds = 0;
};

// The line's counts so far.
struct LineTotals {
    int updated = 0;
    int failed = 0;
    int skipped = 0;
    std::chrono::milliseconds running{0};
    int notLogged = 0;    // rows that the production log could not take
    int rowsWaiting = 0;  // rows that wait for the production log, which another program holds

    // Units updated per hour of the line's running; 0 in its first second.
    double unitsPerHour() const;
};

const char* outcomeWord(UnitOutcome outcome);  // "updated", "failed", "skipped"
// "log in use by another program: 3 rows waiting"
std::string rowsWaitingText(int rows);

// What a front end hears of a running line. The calls come from the places'
// threads, several at once: a front end takes them to its own thread.
class LineObserver {
public:
    virtual ~LineObserver() = default;
    // A place's state changed, or its transfer had a block confirmed.
    virtual void placeChanged(std::size_t /*place*/, const PlaceStatus& /*status*/) {}
    // A unit's outcome, once; totals count it already.
    virtual void unitEnded(const UnitResult& /*unit*/, const LineTotals& /*totals*/) {}
    // The production log could not take the unit's row; the line goes on.
    virtual void logFailed(const std::string& /*reason*/) {}
    // The production log's path named no file any more (deleted, renamed): it was
    // made again, with its header, and takes the rows from now on.
    virtual void logMadeAgain() {}
    // Rows that wait on the disk for the production log, which another program
    // holds; 0 once they are in it.
    virtual void rowsWaiting(int /*rows*/) {}
};

}  // namespace station
