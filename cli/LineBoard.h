#pragma once

#include "station/LineEvents.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace flash {

// What the line reports, kept for the thread that shows it: each place's latest
// status, the units that ended and the plain lines since it last looked. The line's
// threads write; one display thread reads.
class LineBoard : public station::LineObserver {
public:
    explicit LineBoard(std::vector<std::string> placeNames);

    void placeChanged(std::size_t place, const station::PlaceStatus& status) override;
    void unitEnded(const station::UnitResult& unit, const station::LineTotals& totals) override;
    void logFailed(const std::string& reason) override;
    void logMadeAgain() override;
    void rowsWaiting(int rows) override;
    void recordNotKept(const std::string& reason) override;
    void stopping(station::Stopping stage) override;
    void lineEnded(const station::LineEnd& end) override;

    struct News {
        std::vector<station::PlaceStatus> places;
        station::LineTotals totals;
        std::vector<station::UnitResult> endedUnits;  // since the last take
        std::vector<std::string> lines;               // plain lines since the last take
        std::vector<std::string> logFailures;         // since the last take
        int logMadeAgain = 0;                         // times, since the last take
        bool rowsWaitingChanged = false;              // since the last take; totals has the count
        std::vector<std::string> recordsNotKept;      // why, since the last take
        std::vector<station::Stopping> stops;         // asked since the last take
        bool ended = false;                           // the line has ended: nothing follows
    };
    // Waits up to timeout for news, then takes it.
    News take(std::chrono::milliseconds timeout);

private:
    // Changes the news, for take() to find.
    void tell(const std::function<void(News&)>& change);

    const std::vector<std::string> names_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool fresh_ = false;
    News news_;
};

// A place's state in words: "waiting", "updating 47% block 58 of 122",
// "done, turn power off", "FAILED: checksum error, cycle power", "skipped: current",
// "no interface pc3" for a place on interfaceName pc3.
std::string placeStateText(const station::PlaceStatus& status, const std::string& interfaceName);
// A row of the live table: interface, hardware address and state in columns.
std::string placeRow(const std::string& name, const station::PlaceStatus& status, std::size_t nameWidth);
// "updated 12, failed 1, skipped 2, 40.0 units/h, log: line.csv", then what the
// log could not take: ", not logged 1", ", log in use by another program: 3 rows waiting".
std::string totalsText(const station::LineTotals& totals, const std::string& logPath);

}  // namespace flash
