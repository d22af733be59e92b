// The line with its places on threads of their own: the batch ends it, every
// unit's outcome becomes one row of the production log, and a log that fails does
// not stop it.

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
#include <memory>
#include <mutex>
#include <set>

namespace {

using namespace std::chrono_literals;
using station::UnitOutcome;
using station::UnitResult;

// The single update, with a record of its own.
BenchPlace::UpdateRunner singleUpdate(const std::string& image)
{
    return [image](zenvar::AdapterLink& link, zenvar::SessionObserver& observer) {
        auto& scripted = dynamic_cast<ScriptedLink&>(link);
        station::OperationResult result = benchUpdate(scripted, observer, image);
        result.recordPath = "/records/" + std::to_string(scripted.now().count()) + ".txt";
        return result;
    };
}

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

    void addPlace(std::vector<UnitVisit> visits)
    {
        benches.push_back(std::make_unique<BenchPlace>(std::move(visits), singleUpdate(image_.string())));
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
        EXPECT_EQ(rows[row][10], digest);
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
        [image, replacement](zenvar::AdapterLink& link, zenvar::SessionObserver& observer) {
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
        [image](zenvar::AdapterLink& link, zenvar::SessionObserver& observer) {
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

// The second Ctrl+C (or Stop) while a controller has not answered its selection yet
// stops that update at the next read, with the abort command, and its row says it
// was interrupted, as the line's exit status does.
TEST_F(Line, AStopWhileTheSelectReplyIsMissingEndsTheUnitAsInterruptedAtTheNextRead)
{
    sim::SimOptions slowToSelect = firmware();
    slowToSelect.noSelectReply = true;
    addPlace({{1s, 100s, "02:00:00:00:01:01", slowToSelect}});
    const std::filesystem::path logPath = dir_.file("line.csv");
    record::ProductionLog log(logPath);
    station::LinePlan plan;
    plan.imagePath = image_.string();
    station::ProductionLine line(plan, setups(), heard, &log);
    ScriptedLink& link = benches[0]->link;
    std::chrono::milliseconds selected{0};
    link.afterWrite = [&](const std::string& datagram) {
        if (datagram == "P1.") {
            selected = link.now();
            line.abort();
        }
    };
    line.run();

    ASSERT_EQ(heard.units.size(), 1u);
    EXPECT_EQ(heard.units[0].outcome, UnitOutcome::Failed);
    EXPECT_EQ(heard.units[0].update.status, station::kInterrupted);
    const std::vector<std::string> sent = link.sentCommands();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(sent.end() - 2, sent.end()), (std::vector<std::string>{"P1.", "Q"}));
    EXPECT_LE(link.now() - selected, 1500ms) << "one read of the usual time-out, the abort and the pause";
    const CsvRows rows = readCsvFile(logPath);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][6], "130");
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
