// The line with its places on threads of their own: the batch ends it, every
// unit's outcome becomes one row of the production log, and a log that fails does
// not stop it.

#include "record/RecordTestSupport.h"
#include "record/Sha256.h"
#include "station/OperationRun.h"
#include "station/ProductionLine.h"
#include "support/BenchPlace.h"
#include "support/CsvReader.h"
#include "support/TestSupport.h"
#include "update/AdapterSession.h"
#include "update/Messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using station::UnitOutcome;
using station::UnitResult;

class Heard : public station::LineObserver {
public:
    void unitEnded(const UnitResult& unit, const station::LineTotals&) override
    {
        const std::lock_guard lock(mutex_);
        units.push_back(unit);
    }
    void logFailed(const std::string& reason) override
    {
        const std::lock_guard lock(mutex_);
        logFailures.push_back(reason);
    }

    std::vector<UnitResult> units;
    std::vector<std::string> logFailures;

private:
    std::mutex mutex_;
};

sim::SimOptions firmware(const std::string& version = "1000")
{
    sim::SimOptions options;
    options.version = version;
    return options;
}

class Line : public ::testing::Test {
protected:
    Line() { writeFile(image_, makeImage(60'000)); }

    std::vector<station::PlaceSetup> setups()
    {
        std::vector<station::PlaceSetup> result;
        for (std::size_t place = 0; place < benches.size(); ++place)
            result.push_back({"pc" + std::to_string(place + 1), benches[place]->access});
        return result;
    }

    // The single update, with a record of its own. It tells the hardware address the
    // neighbour table holds as it ends, as an update that asked only then would.
    void addPlace(std::vector<UnitVisit> visits)
    {
        const std::size_t place = benches.size();
        benches.push_back(std::make_unique<BenchPlace>(
            std::move(visits),
            [this, place](zenvar::AdapterLink& link, const station::Sighting&, zenvar::SessionObserver& observer) {
                auto& scripted = dynamic_cast<ScriptedLink&>(link);
                station::OperationResult result = benchUpdate(scripted, observer, image_.string());
                result.recordPath = "/records/" + std::to_string(scripted.now().count()) + ".txt";
                result.hardwareAddress = benches[place]->addressNow();
                return result;
            }));
    }

    TempDir dir_;
    const std::filesystem::path image_ = dir_.file("FW, final.ZNVF");
    std::vector<std::unique_ptr<BenchPlace>> benches;
    Heard heard;
};

TEST_F(Line, TheBatchEndsTheLineWithExactlyItsUnitsUpdatedOnce)
{
    for (int place = 1; place <= 4; ++place) {
        const std::string prefix = "02:00:00:00:0" + std::to_string(place) + ":0";
        addPlace({{1s, 20s, prefix + "1", firmware()}, {25s, 40s, prefix + "2", firmware()}, {45s, 90s, prefix + "3", firmware()}});
    }
    station::LinePlan plan;
    plan.units = 5;
    station::ProductionLine line(plan, setups(), heard);
    const station::LineTotals totals = line.run();

    EXPECT_EQ(totals.updated, 5);
    std::set<std::string> updated;
    for (const UnitResult& unit : heard.units) {
        EXPECT_EQ(unit.outcome, UnitOutcome::Updated);
        EXPECT_TRUE(updated.insert(unit.found.hardwareAddress).second) << unit.found.hardwareAddress << " twice";
    }
    EXPECT_EQ(updated.size(), 5u);
    EXPECT_FALSE(line.aborted());
}

TEST_F(Line, EveryOutcomeIsARowOfTheLog)
{
    sim::SimOptions faulty = firmware();
    faulty.wrongChecksumAtBlock = 2;
    addPlace({{1s, 5s, "02:00:00:00:01:01", firmware("2000")},
              {7s, 15s, "02:00:00:00:01:02", faulty},
              {17s, 40s, "02:00:00:00:01:02", firmware()}});
    const std::filesystem::path logPath = dir_.file("line.csv");
    record::ProductionLog log(logPath);
    station::LinePlan plan;
    plan.rules.skipVersion = "20.00.FE";
    plan.units = 1;
    plan.imagePath = image_.string();
    station::ProductionLine line(plan, setups(), heard, &log);
    line.run();

    const CsvRows rows = readCsvFile(logPath);
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::uint8_t> image = makeImage(60'000);
    const std::string digest = record::sha256Hex(image);
    // time, interface, hardwareAddress, state, version, outcome, exitStatus, message, seconds, image, imageSha256, record
    const std::vector<std::vector<std::string>> expected{
        {"pc1", "02:00:00:00:01:01", "firmware", "20.00.FE", "skipped", "0", ""},
        {"pc1", "02:00:00:00:01:02", "firmware", "10.00.FE", "failed", "6", zenvar::outcomeMessage(zenvar::UpdateOutcome::TransferFailed)},
        {"pc1", "02:00:00:00:01:02", "firmware", "10.00.FE", "updated", "0", zenvar::outcomeMessage(zenvar::UpdateOutcome::Completed)},
    };
    for (std::size_t row = 1; row < rows.size(); ++row) {
        ASSERT_EQ(rows[row].size(), 12u);
        EXPECT_EQ(std::vector<std::string>(rows[row].begin() + 1, rows[row].begin() + 8), expected[row - 1]) << "row " << row;
        EXPECT_EQ(rows[row][9], image_.string());
        EXPECT_EQ(rows[row][10], row == 1 ? "" : digest) << "nothing was sent to the skipped unit";
        EXPECT_EQ(rows[row][11], row == 1 ? "" : heard.units[row - 1].update.recordPath);
        EXPECT_TRUE(rows[row][0].ends_with("Z") && rows[row][0][10] == 'T') << rows[row][0];
    }
}

TEST_F(Line, TheLogTellsTheDigestOfTheImageTheUnitGotThoughTheFileIsReplacedMeanwhile)
{
    const std::string image = image_.string();
    std::vector<std::uint8_t> replacement = makeImage(60'000);
    replacement[100] ^= 1;
    // The real update, and a new image put in place of the file after it read the old one.
    benches.push_back(std::make_unique<BenchPlace>(
        std::vector<UnitVisit>{{1s, 30s, "02:00:00:00:01:01", firmware()}},
        [image, replacement](zenvar::AdapterLink& link, const station::Sighting&, zenvar::SessionObserver& observer) {
            station::OperationRequest request;
            request.operation = station::Operation::Update;
            request.imagePath = image;
            const station::OperationResult result =
                station::runOperation(request, link, {observer, dynamic_cast<ScriptedLink&>(link).pause()});
            writeFile(image, replacement);
            return result;
        }));
    const std::filesystem::path logPath = dir_.file("line.csv");
    record::ProductionLog log(logPath);
    station::LinePlan plan;
    plan.units = 1;
    plan.imagePath = image;
    station::ProductionLine line(plan, setups(), heard, &log);
    ASSERT_EQ(line.run().updated, 1);

    const CsvRows rows = readCsvFile(logPath);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][10], record::sha256Hex(makeImage(60'000)));
}

// Ends the line once it has heard that many units.
class FinishAfter : public Heard {
public:
    explicit FinishAfter(std::size_t units) : units_(units) {}

    void placeChanged(std::size_t, const station::PlaceStatus& status) override
    {
        if (status.state == station::PlaceState::Failed)
            failures.push_back(status.reason);
    }

    void unitEnded(const UnitResult& unit, const station::LineTotals& totals) override
    {
        Heard::unitEnded(unit, totals);
        if (++heard_ == units_)
            line->finish();
    }

    station::ProductionLine* line = nullptr;
    // The reasons the place's row gave, on the one place's thread.
    std::vector<std::string> failures;

private:
    const std::size_t units_;
    std::atomic<std::size_t> heard_ = 0;
};

TEST_F(Line, AFirmwareFileGoneAfterTheStartFailsEachUnitWithTheReason)
{
    const std::string image = image_.string();
    benches.push_back(std::make_unique<BenchPlace>(
        std::vector<UnitVisit>{{1s, 10s, "02:00:00:00:01:01", firmware()}, {12s, 30s, "02:00:00:00:01:02", firmware()}},
        [image](zenvar::AdapterLink& link, const station::Sighting&, zenvar::SessionObserver& observer) {
            station::OperationRequest request;
            request.operation = station::Operation::Update;
            request.imagePath = image;
            return station::runOperation(request, link, {observer, dynamic_cast<ScriptedLink&>(link).pause()});
        }));
    FinishAfter ended(2);
    const std::filesystem::path logPath = dir_.file("line.csv");
    record::ProductionLog log(logPath);
    station::LinePlan plan;
    plan.imagePath = image;
    station::ProductionLine line(plan, setups(), ended, &log);
    ended.line = &line;
    std::filesystem::remove(image_);
    const station::LineTotals totals = line.run();

    EXPECT_EQ(totals.failed, 2);
    ASSERT_EQ(ended.units.size(), 2u);
    for (const UnitResult& unit : ended.units) {
        EXPECT_EQ(unit.outcome, UnitOutcome::Failed);
        EXPECT_EQ(unit.update.status, station::kFileRefused);
        EXPECT_TRUE(unit.update.detail.starts_with(image + ": ")) << unit.update.detail;
    }
    EXPECT_EQ(ended.failures, std::vector<std::string>(2, "firmware file refused"));
    const CsvRows rows = readCsvFile(logPath);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][5], "failed");
    EXPECT_EQ(rows[1][10], "") << "no digest of a file that is not there";
}

// Unit A, whose replies take 40 ms, is taken away a second into its update and unit
// B, with another hardware address, put in its place after gap. The rows: hardware
// address, outcome and status; and how many updates each unit was sent.
struct Swapped {
    std::vector<std::vector<std::string>> rows;
    std::vector<long> updateModes;
};

class SwapMidUpdate : public Line {
protected:
    // Runs the line. One that has not ended after a while of real time, waiting for
    // a unit that never comes, is finished, and the test fails.
    static void runToItsEnd(station::ProductionLine& line)
    {
        std::atomic<bool> late = false;
        std::jthread watchdog([&](std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any stopped;
            std::unique_lock lock(mutex);
            if (!stopped.wait_for(lock, stop, 30s, [&] { return stop.stop_requested(); })) {
                late = true;
                line.finish();
            }
        });
        line.run();
        watchdog.request_stop();
        watchdog.join();
        EXPECT_FALSE(late) << "the line did not end by itself";
    }

    Swapped swapAfter(std::chrono::milliseconds gap)
    {
        sim::SimOptions slow = firmware();
        slow.replyDelay = 40ms;
        addPlace({{1s, 3s, kUnitA, slow}, {3s + gap, 60s, kUnitB, firmware()}});
        const std::filesystem::path logPath = dir_.file("line.csv");
        record::ProductionLog log(logPath);
        FinishAfter ended(2);
        station::ProductionLine line({}, setups(), ended, &log);
        ended.line = &line;
        runToItsEnd(line);

        Swapped swapped;
        const CsvRows rows = readCsvFile(logPath);
        for (std::size_t row = 1; row < rows.size(); ++row)
            swapped.rows.push_back({rows[row][2], rows[row][5], rows[row][6]});
        for (const std::vector<std::string>& heard : benches[0]->received)
            swapped.updateModes.push_back(std::count(heard.begin(), heard.end(), "AT+MCUFIRMWARE=\r\n"));
        return swapped;
    }

    const std::string kUnitA = "02:00:00:00:01:0a";
    const std::string kUnitB = "02:00:00:00:01:0b";
};

TEST_F(SwapMidUpdate, TheUnitTakenAwayIsLoggedAsFailedAndTheNextIsUpdatedAsItself)
{
    const Swapped swapped = swapAfter(1s);
    EXPECT_EQ(swapped.rows, (std::vector<std::vector<std::string>>{{kUnitA, "failed", "6"}, {kUnitB, "updated", "0"}}));
    EXPECT_EQ(swapped.updateModes, (std::vector<long>{1, 1}));
}

TEST_F(SwapMidUpdate, AnotherAddressAnsweringAtOnceIsAnotherUnitWithARowOfItsOwn)
{
    // The link never goes down: B, or A given a new address, answers the rest of A's
    // update. The line cannot tell; it logs what the unit that answered the probe got.
    const Swapped swapped = swapAfter(0s);
    EXPECT_EQ(swapped.rows,
              (std::vector<std::vector<std::string>>{{kUnitA, "updated", "0"}, {kUnitB, "updated", "0"}}));
    EXPECT_EQ(swapped.updateModes, (std::vector<long>{1, 1}));
}

TEST_F(Line, AUnitsRecordNamesItByTheAddressItAnsweredTheProbeWith)
{
    const std::string image = image_.string();
    const std::filesystem::path records = dir_.file("records");
    std::filesystem::create_directory(records);
    benches.push_back(std::make_unique<BenchPlace>(
        std::vector<UnitVisit>{{1s, 30s, "02:00:00:00:01:0a", firmware()}},
        [&](zenvar::AdapterLink& link, const station::Sighting& unit, zenvar::SessionObserver& observer) {
            record::OperationRecord kept(records, recordHeader("update", "192.168.4.1", "pc1", image), {});
            station::OperationRequest request;
            request.operation = station::Operation::Update;
            request.imagePath = image;
            request.hardwareAddress = unit.hardwareAddress;
            const zenvar::Pause pause = dynamic_cast<ScriptedLink&>(link).pause();
            station::OperationResult result = station::runOperation(request, link, {observer, pause, nullptr, &kept});
            station::finishRecord(&kept, result, "", "");
            return result;
        }));
    station::LinePlan plan;
    plan.units = 1;
    station::ProductionLine line(plan, setups(), heard);
    ASSERT_EQ(line.run().updated, 1);

    ASSERT_EQ(heard.units.size(), 1u);
    EXPECT_EQ(heard.units[0].update.hardwareAddress, "02:00:00:00:01:0a");
    EXPECT_NE(readText(heard.units[0].update.recordPath).find("# the adapter's hardware address: 02:00:00:00:01:0a"),
              std::string::npos)
        << readText(heard.units[0].update.recordPath);
}

TEST_F(Line, ALogThatCannotBeWrittenIsReportedAndTheLineGoesOn)
{
    addPlace({{1s, 10s, "02:00:00:00:01:01", firmware()}, {12s, 30s, "02:00:00:00:01:02", firmware()}});
    record::ProductionLog log("/dev/full");
    station::LinePlan plan;
    plan.units = 2;
    station::ProductionLine line(plan, setups(), heard, &log);
    EXPECT_EQ(line.run().updated, 2);
    ASSERT_EQ(heard.logFailures.size(), 2u);
    EXPECT_EQ(heard.logFailures[0], "/dev/full: No space left on device");
}

}  // namespace
