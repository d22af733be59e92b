#pragma once

#include "station/OperationResult.h"
#include "station/PlaceAccess.h"
#include "update/SessionObserver.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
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

// How far a line stops.
enum class Stopping {
    No,         // it runs
    Finishing,  // the first stop: no new unit is started; the running updates finish
    Aborting,   // the second: the running updates stop after the block on its way
};

// How a line ended.
struct LineEnd {
    LineTotals totals;
    bool aborted = false;               // the second stop stopped the running updates
    std::filesystem::path waitingPath;  // where totals.rowsWaiting rows wait for the log; empty: no log
    std::string failure;                // a place could not run, in the system's words; empty: none

    // 0; 130 after the second stop; 1 when a place could not run, or a row is not in the log.
    ExitStatus status() const;
};

const char* outcomeWord(UnitOutcome outcome);  // "updated", "failed", "skipped"
// "log in use by another program: 3 rows waiting"
std::string rowsWaitingText(int rows);

// What a front end hears of a running line. The calls come from the line's threads,
// several at once: a front end takes them to its own thread.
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
    // The record of a unit's update cannot be kept, for this reason (once for each
    // record); the update goes on.
    virtual void recordNotKept(const std::string& /*reason*/) {}
    // A stop was asked of the line, from the thread that asked: it stops as far as
    // stage says. Each time, though it stopped as far already.
    virtual void stopping(Stopping /*stage*/) {}
    // The line has ended and let go of its places: the last call.
    virtual void lineEnded(const LineEnd& /*end*/) {}
};

}  // namespace station
