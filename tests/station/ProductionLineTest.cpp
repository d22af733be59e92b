// The line with its places on threads of their own: the batch ends it, every
// unit's outcome becomes one row of the production log, and a log that fails does
// not stop it.

#include "record/PathText.h"
#include "record/RecordTestSupport.h"
#include "record/Sha256.h"
#include "station/OperationRun.h"
#include "station/ProductionLine.h"
#include "support/BenchPlace.h"
#include "support/CsvReader.h"
#include "support/TestSupport.h"
#include "support/VirtualClock.h"
#include "update/AdapterSession.h"
#include "update/Messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <latch>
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
    void unitEnded(const UnitResult& unit, const station::LineTotals& totalsNow) override
    {
        const std::lock_guard lock(mutex_);
        units.push_back(unit);
        totals.push_back(totalsNow);
    }
    void logFailed(const std::string& reason) override
    {
        const std::lock_guard lock(mutex_);
        logFailures.push_back(reason);
    }

    std::vector<UnitResult> units;
    std::vector<station::LineTotals> totals;  // as each unit's end gave them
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

    // Names follow the order of benches: the first is "pc1". Places added after this call are not
    // part of the line.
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
    // The comma and the space are deliberate: the path is written to the log, where a comma not
    // quoted would split the field and shift the columns after it.
    const std::filesystem::path image_ = dir_.file("FW, final.ZNVF");
    std::vector<std::unique_ptr<BenchPlace>> benches;
    Heard heard;
};

TEST_F(Line, TheBatchEndsTheLineWithExactlyItsUnitsUpdatedOnce)
{
    // Four places with three units each offer twelve units for a batch of five. As five is more
    // than four, at least one place has to go on to another unit. For place 2 the addresses run
    // from 02:00:00:00:02:01 to 02:00:00:00:02:03.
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
    // Which units make up the five depends on how the threads run, so the test checks their number
    // and that no address comes twice, not which they are.
    for (const UnitResult& unit : heard.units) {
        EXPECT_EQ(unit.outcome, UnitOutcome::Updated);
        EXPECT_TRUE(updated.insert(unit.found.hardwareAddress).second) << unit.found.hardwareAddress << " twice";
    }
    EXPECT_EQ(updated.size(), 5u);
    // A full batch ends the line in the ordinary way and does not count as an abort.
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
    record::ProductionLog log(logPath, dir_.path());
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
    record::ProductionLog log(logPath, dir_.path());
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

    // Takes no lock, so this class suits a line with a single place.
    void placeChanged(std::size_t, const station::PlaceStatus& status) override
    {
        if (status.state == station::PlaceState::Failed)
            failures.push_back(status.reason);
    }

    void unitEnded(const UnitResult& unit, const station::LineTotals& totals) override
    {
        // The unit is stored before the count can end the line, so the last one is in units when
        // run() returns.
        Heard::unitEnded(unit, totals);
        // Each increment yields a different number, so exactly one call meets the limit, even with
        // several threads. Units that end later do not call finish() again.
        if (++heard_ == units_)
            line->finish();
    }

    // The line needs its observer when it is built, so this is set afterwards. It must be set
    // before run(), since unitEnded() uses it unchecked.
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
    record::ProductionLog log(logPath, dir_.path());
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
        EXPECT_EQ(unit.update.outcome, station::Outcome::FileOpenError);
        EXPECT_EQ(unit.update.report.imageProblem.kind, zenvar::ImageProblem::Kind::CannotOpen);
        EXPECT_FALSE(unit.update.report.imageProblem.openFailure.empty());
    }
    EXPECT_EQ(ended.failures, std::vector<std::string>(2, "firmware file refused"));
    const CsvRows rows = readCsvFile(logPath);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][5], "failed");
    EXPECT_EQ(rows[1][10], "") << "no digest of a file that is not there";
}

// A unit whose update meets a socket error (a dongle pulled out): the log's message
// and the place's reason are one line each, the reason a phrase before ", cycle power".
TEST_F(Line, ASocketErrorIsOneLineInTheLogAndAtThePlace)
{
    const std::string image = image_.string();
    benches.push_back(std::make_unique<BenchPlace>(
        std::vector<UnitVisit>{{1s, 100s, "02:00:00:00:01:01", firmware()}},
        [image](zenvar::AdapterLink& link, const station::Sighting&, zenvar::SessionObserver& observer) {
            auto& scripted = dynamic_cast<ScriptedLink&>(link);
            scripted.raiseOnWrite = int(scripted.written.size()) + 1;
            station::OperationRequest request;
            request.operation = station::Operation::Update;
            request.imagePath = image;
            return station::runOperation(request, link, {observer, scripted.pause()});
        }));
    FinishAfter ended(1);
    const std::filesystem::path logPath = dir_.file("line.csv");
    record::ProductionLog log(logPath);
    station::ProductionLine line({}, setups(), ended, &log);
    ended.line = &line;
    line.run();

    const std::string error = "Socket Error # " + std::to_string(net::kNetworkUnreachable) + ": Network is unreachable";
    ASSERT_EQ(ended.units.size(), 1u);
    EXPECT_EQ(ended.units[0].update.status, station::kSystemError);
    EXPECT_EQ(ended.failures, std::vector<std::string>{error});
    const CsvRows rows = readCsvFile(logPath);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][7], error + ".");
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
            station::finishRecord(&kept, result);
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

TEST_F(Line, ALogThatCannotBeWrittenIsReportedCountedAndTheLineGoesOn)
{
    addPlace({{1s, 10s, "02:00:00:00:01:01", firmware()}, {12s, 30s, "02:00:00:00:01:02", firmware()}});
    const std::filesystem::path logPath = dir_.file("line.csv");
    record::ProductionLog log(logPath, dir_.path());
    // A folder where the log was: no row can go there.
    std::filesystem::remove(logPath);
    std::filesystem::create_directory(logPath);
    station::LinePlan plan;
    plan.units = 2;
    station::ProductionLine line(plan, setups(), heard, &log);
    const station::LineTotals totals = line.run();
    EXPECT_EQ(totals.updated, 2);
    EXPECT_EQ(totals.notLogged, 2);
    ASSERT_EQ(heard.logFailures.size(), 2u);
    EXPECT_EQ(heard.logFailures[0], record::pathText(logPath) + ": not a regular file");
    ASSERT_EQ(heard.totals.size(), 2u);
    EXPECT_EQ(heard.totals[0].notLogged, 1) << "the observer hears the unit with its row counted";
    EXPECT_EQ(heard.totals[1].notLogged, 2);
}

}  // namespace

namespace {

// The log and the observer of a line at once, which sees whether the line lets two
// units' rows, or a row and a unit's news, go on at the same time: each call stays
// a while, long enough for another place's to come in, unless one does.
class OneAtATime : public record::UnitLog, public station::LineObserver {
public:
    record::LogAppend append(const record::UnitRow& row) override
    {
        stay("row " + row.interface);
        return {};
    }
    record::LogAppend appendWaiting() override { return {}; }
    const std::filesystem::path& path() const override { return path_; }

    void unitEnded(const UnitResult& unit, const station::LineTotals& totals) override
    {
        stay("unit " + unit.interfaceName);
        const std::lock_guard lock(mutex_);
        counted.push_back(totals.updated + totals.failed + totals.skipped);
    }

    bool overlapped = false;
    std::vector<std::string> calls;  // in the order they ended
    std::vector<int> counted;        // units that each unit's totals count

private:
    void stay(const std::string& call)
    {
        std::unique_lock lock(mutex_);
        if (++inside_ > 1)
            overlapped = true;
        entered_.notify_all();
        entered_.wait_for(lock, 50ms, [this] { return inside_ > 1; });
        calls.push_back(call);
        --inside_;
    }

    const std::filesystem::path path_ = "line.csv";
    std::mutex mutex_;
    std::condition_variable entered_;
    int inside_ = 0;
};

TEST_F(Line, UnitsEndingAtOnceAreLoggedAndHeardOneAtATimeEachRowBeforeItsNews)
{
    constexpr int kPlaces = 4;
    // Every place's update ends when all of them have got there.
    std::latch allUpdated(kPlaces);
    for (int place = 1; place <= kPlaces; ++place) {
        benches.push_back(std::make_unique<BenchPlace>(
            std::vector<UnitVisit>{{1s, 100s, "02:00:00:00:0" + std::to_string(place) + ":01", firmware()}},
            [&allUpdated, image = image_.string()](zenvar::AdapterLink& link, const station::Sighting&,
                                                      zenvar::SessionObserver& observer) {
                station::OperationResult result = benchUpdate(dynamic_cast<ScriptedLink&>(link), observer, image);
                allUpdated.arrive_and_wait();
                return result;
            }));
    }
    OneAtATime watch;
    station::LinePlan plan;
    plan.units = kPlaces;
    station::ProductionLine line(plan, setups(), watch, &watch);
    ASSERT_EQ(line.run().updated, kPlaces);

    EXPECT_FALSE(watch.overlapped) << "two calls at once";
    ASSERT_EQ(watch.calls.size(), 2u * kPlaces);
    for (std::size_t unit = 0; unit < kPlaces; ++unit) {
        const std::string interfaceName = watch.calls[2 * unit].substr(4);
        EXPECT_EQ(watch.calls[2 * unit], "row " + interfaceName);
        EXPECT_EQ(watch.calls[2 * unit + 1], "unit " + interfaceName)
            << "another unit's news between a row and its own";
    }
    ASSERT_EQ(watch.counted.size(), std::size_t(kPlaces));
    EXPECT_TRUE(std::is_sorted(watch.counted.begin(), watch.counted.end())) << "totals that go back";
    EXPECT_EQ(watch.counted.back(), kPlaces);
}

// A log that another program holds while busy is true: rows wait, counted as a real log counts them.
class HeldLog : public record::UnitLog {
public:
    record::LogAppend append(const record::UnitRow&) override
    {
        const std::lock_guard lock(mutex_);
        ++waiting_;
        return took();
    }
    record::LogAppend appendWaiting() override
    {
        const std::lock_guard lock(mutex_);
        return took();
    }
    const std::filesystem::path& path() const override { return path_; }

    std::atomic<bool> busy = true;
    int rowsTaken = 0;

private:
    record::LogAppend took()
    {
        if (busy)
            return {record::LogAppend::Outcome::Waiting, "", false, waiting_};
        rowsTaken += std::exchange(waiting_, 0);
        return {};
    }

    const std::filesystem::path path_ = "line.csv";
    std::mutex mutex_;
    int waiting_ = 0;
};

// Hears how many rows wait; once told so, lets the log go and moves the line's clock
// on to its next try, and finishes the line when none wait.
class WaitingRows : public Heard {
public:
    void rowsWaiting(int rows) override
    {
        const std::lock_guard lock(mutex_);
        heard.push_back(rows);
        if (rows == freeAt && log != nullptr) {
            log->busy = false;
            clock->advance(station::ProductionLine::kLogRetry);
        }
        if (rows == 0 && line != nullptr)
            line->finish();
    }

    int freeAt = -1;
    HeldLog* log = nullptr;
    VirtualClock* clock = nullptr;
    station::ProductionLine* line = nullptr;
    std::vector<int> heard;

private:
    std::mutex mutex_;
};

TEST_F(Line, RowsThatWaitForTheLogGoInOnceItIsFreeWhileTheLineRuns)
{
    // Units a long while apart: only the line's own tries can take the rows in between.
    addPlace({{1s, 10s, "02:00:00:00:01:01", firmware()}, {12s, 1'000'000s, "02:00:00:00:01:02", firmware()}});
    HeldLog log;
    VirtualClock clock;
    WaitingRows heard;
    heard.freeAt = 2;
    heard.log = &log;
    heard.clock = &clock;
    station::LinePlan plan;
    station::ProductionLine line(plan, setups(), heard, &log, clock);
    heard.line = &line;
    std::future<station::LineTotals> running = std::async(std::launch::async, [&line] { return line.run(); });
    // Only to end a line that never frees its rows.
    if (running.wait_for(30s) != std::future_status::ready)
        line.finish();
    const station::LineTotals totals = running.get();
    EXPECT_EQ(heard.heard, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(log.rowsTaken, 2);
    EXPECT_EQ(totals.rowsWaiting, 0);
    EXPECT_EQ(totals.notLogged, 0);
    EXPECT_EQ(totals.running, station::ProductionLine::kLogRetry) << "the line's time is its clock's";
}

TEST_F(Line, RowsStillWaitingWhenTheLineEndsAreCountedAndAnEarlierLinesGoInFirst)
{
    addPlace({{1s, 10s, "02:00:00:00:01:01", firmware()}, {12s, 30s, "02:00:00:00:01:02", firmware()}});
    HeldLog log;
    WaitingRows heard;
    station::LinePlan plan;
    plan.units = 2;
    const station::LineTotals held = station::ProductionLine(plan, setups(), heard, &log).run();
    EXPECT_EQ(held.rowsWaiting, 2);
    EXPECT_EQ(heard.heard, (std::vector<int>{1, 2}));

    // The next line, the log free: the rows the last one left go in before it starts.
    log.busy = false;
    benches.clear();
    addPlace({});
    WaitingRows next;
    plan.units = 0;
    const station::LineTotals freed = station::ProductionLine(plan, setups(), next, &log).run();
    EXPECT_TRUE(next.heard.empty()) << "no row waited for this line";
    EXPECT_EQ(log.rowsTaken, 2);
    EXPECT_EQ(freed.rowsWaiting, 0);
}

}  // namespace
