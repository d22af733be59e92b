// The line engine that both front ends drive, end to end in-process and in virtual
// time: a start refused for each cause with nothing started, a line on two bench
// places with its log, records and totals, the first and the second stop, the news
// of the log and of records that cannot be kept, and the end with its status.

#include "net/NetworkInterface.h"
#include "record/PathText.h"
#include "record/RecordTestSupport.h"
#include "station/LineRun.h"
#include "support/BenchPlaces.h"
#include "support/CsvReader.h"
#include "support/TestSupport.h"
#include "support/VirtualClock.h"
#include "update/Commands.h"
#include "update/ImageFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace station {

// GoogleTest finds this overload by argument-dependent lookup, which is why it sits in namespace
// station, and uses it to print a stage by name when an expectation fails.
void PrintTo(Stopping stage, std::ostream* out)
{
    // Indexed by the enumerator's value, so the names must stay in the order of the enumerators:
    // No at 0, Finishing at 1, Aborting at 2. A stage added to the enum needs its name here, or
    // the index runs past the end.
    static const char* const kNames[] = {"No", "Finishing", "Aborting"};
    *out << kNames[int(stage)];
}

}  // namespace station

namespace {

using namespace std::chrono_literals;
using station::LineRefusal;
using station::Stopping;

// What the line told, in the order it told it: "unit pc1 updated 02:00:00:00:01:01",
// "stopping Finishing", "log made again", "not logged: REASON", "record not kept: REASON",
// "ended 0"; and what the end said.
class Heard : public station::LineObserver {
public:
    void unitEnded(const station::UnitResult& unit, const station::LineTotals& totals) override
    {
        // The line is noted before the callback runs, and told() has let go of the mutex by then,
        // so a callback may take its time, change files or call said() without blocking on it.
        told("unit " + unit.interfaceName + " " + station::outcomeWord(unit.outcome) + " " + unit.hardwareAddress);
        if (onUnit)
            onUnit(unit, totals);
    }
    void logFailed(const std::string& reason) override { told("not logged: " + reason); }
    void logMadeAgain() override { told("log made again"); }
    void rowsWaiting(int rows) override { told("rows waiting " + std::to_string(rows)); }
    void recordNotKept(const std::string& reason) override { told("record not kept: " + reason); }
    void stopping(Stopping stage) override
    {
        told(std::string("stopping ") + (stage == Stopping::Finishing ? "Finishing" : "Aborting"));
    }
    // The end is kept outside the mutex, so a test must read it after wait() has returned, not
    // while the line runs.
    void lineEnded(const station::LineEnd& ended) override
    {
        told("ended " + std::to_string(int(ended.status())));
        end = ended;
    }

    // Gives a copy taken under the mutex, since the line's threads may still be adding to the
    // list.
    std::vector<std::string> said()
    {
        const std::lock_guard lock(mutex_);
        return said_;
    }
    // Takes no lock of its own: said() locks, and std::mutex cannot be locked twice by the same
    // thread.
    std::vector<std::string> units()
    {
        std::vector<std::string> units;
        for (const std::string& each : said())
            if (each.starts_with("unit "))
                units.push_back(each);
        return units;
    }

    // Called on the place's thread as each unit ends.
    std::function<void(const station::UnitResult&, const station::LineTotals&)> onUnit;
    station::LineEnd end;

private:
    // Every observer method goes through here, so the list keeps one order over calls from
    // different threads, and tests can compare it as a whole.
    void told(const std::string& text)
    {
        const std::lock_guard lock(mutex_);
        said_.push_back(text);
    }

    std::mutex mutex_;
    std::vector<std::string> said_;
};

class LineRunTest : public ::testing::Test {
protected:
    // The defaults are a line that can start: an image that exists, two interfaces, a log and a
    // record folder. Each test then changes just the settings it is about.
    LineRunTest()
    {
        writeFile(image_, makeImage(60'000));
        settings.imagePath = record::pathText(image_);
        settings.interfaces = {"pc1", "pc2"};
        settings.program = "zenvar-station";
        settings.lockHolder = "zenvar-station";
        settings.logPath = record::pathText(logPath_);
        settings.recordFolder = dir_.file("records");
    }

    // Must stay declared before image_ and logPath_, whose initialisers call it; members are
    // initialised in the order of declaration.
    TempDir dir_;
    const std::filesystem::path image_ = dir_.file("FW.ZNVF");
    // In a folder that a first line makes.
    const std::filesystem::path logPath_ = dir_.file("logs") / "line.csv";
    station::LineSettings settings;
    BenchSource bench;
    VirtualClock clock;
    Heard heard;
};

TEST_F(LineRunTest, AStartIsRefusedForEachCauseWithNothingStarted)
{
    const std::string missing = record::pathText(dir_.file("NO.ZNVF"));
    zenvar::ImageFile file;
    // Opening the missing file here captures this system's own wording of the failure, which the
    // refusal's openFailure is compared with below.
    ASSERT_FALSE(file.open(missing));
    const std::string logFolder = record::pathText(dir_.path());
    // One way to spoil a start. The function changes either the settings it is given or the shared
    // bench, and the cause and reason are what start() must then return. For a refused image the
    // reason stays empty, as the detail is in the refusal's image result.
    struct Case {
        const char* what;
        std::function<void(station::LineSettings&)> spoil;
        LineRefusal::Cause cause;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"an image that cannot be opened", [&](station::LineSettings& s) { s.imagePath = missing; },
         LineRefusal::Cause::ImageRefused, ""},
        {"a folder for a log", [&](station::LineSettings& s) { s.logPath = logFolder; },
         LineRefusal::Cause::LogRefused, logFolder + ": not a regular file"},
        {"an interface gone", [&](station::LineSettings&) { bench.gone = "pc2"; },
         LineRefusal::Cause::InterfaceUnknown, net::InterfaceError("pc2", net::InterfaceError::Reason::Unknown, {}).what()},
        {"an interface in use", [&](station::LineSettings&) { bench.inUse = "pc2"; },
         LineRefusal::Cause::InterfaceInUse, "pc2 is in use by zenvar-flash line (process 4242)"},
        {"an interface that cannot be locked", [&](station::LineSettings&) { bench.unlockable = "pc1"; },
         LineRefusal::Cause::PlacesNotOpened, "Cannot lock the interface pc1: Permission denied"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        station::LineSettings spoilt = settings;
        // The bench outlives the case, so the faults of the one before are cleared first; spoil()
        // must come after this or its own fault would be wiped.
        bench.gone = bench.inUse = bench.unlockable = "";
        each.spoil(spoilt);
        // A case that gets past the log leaves the file behind. Without this removal the check on
        // logPath_ below would see an earlier case's log.
        std::filesystem::remove_all(logPath_.parent_path());
        station::LineRun line(spoilt, heard, bench, clock);
        const std::optional<LineRefusal> refused = line.start();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->cause, each.cause);
        EXPECT_EQ(refused->reason, each.reason);
        if (each.cause == LineRefusal::Cause::ImageRefused) {
            EXPECT_EQ(refused->image.status, station::kFileRefused);
            EXPECT_EQ(station::resultMessage(refused->image), "File open error.");
            EXPECT_EQ(refused->image.report.imageProblem.kind, zenvar::ImageProblem::Kind::CannotOpen);
            EXPECT_EQ(refused->image.report.imageProblem.openFailure, file.openFailure());
        }
        // The image is looked at first, the log next, the places last.
        const bool logOpened = each.cause != LineRefusal::Cause::ImageRefused && each.cause != LineRefusal::Cause::LogRefused;
        // The three interface causes are found after the log was opened, so their refused starts
        // leave a log file; the image and log causes leave none.
        EXPECT_EQ(std::filesystem::exists(logPath_), logOpened);
        EXPECT_TRUE(bench.opened.empty());
        // A refused line has no stage to move to: stop() answers No and the observer hears nothing
        // of the request.
        EXPECT_EQ(line.stop(Stopping::Finishing), Stopping::No) << "no line runs";
        EXPECT_TRUE(heard.said().empty());
    }
}

TEST_F(LineRunTest, ALineOnTwoPlacesUpdatesItsBatchOnceEachLogsAndRecordsItAndEndsWithItsTotals)
{
    // A visit gives when a unit arrives, when it leaves and its hardware address. Four units come
    // by for a batch of three, so the batch, not a lack of units, has to end the line.
    bench.visits["pc1"] = {{1s, 30s, "02:00:00:00:01:01"}, {40s, 90s, "02:00:00:00:01:02"}};
    bench.visits["pc2"] = {{1s, 30s, "02:00:00:00:02:01"}, {40s, 90s, "02:00:00:00:02:02"}};
    settings.units = 3;
    // Each unit takes 20 minutes of the line's own time.
    heard.onUnit = [this](const station::UnitResult&, const station::LineTotals&) { clock.advance(20min); };
    station::LineRun line(settings, heard, bench, clock);
    ASSERT_EQ(line.start(), std::nullopt);
    const station::LineEnd end = line.wait();

    EXPECT_EQ(bench.opened, (std::vector<std::string>{"pc1", "pc2"}));
    EXPECT_EQ(bench.closes, 1) << "the line let go of its places";
    EXPECT_EQ(end.status(), station::kSuccess);
    EXPECT_FALSE(end.aborted);
    EXPECT_EQ(end.totals.updated, 3);
    EXPECT_EQ(end.totals.failed + end.totals.skipped + end.totals.notLogged + end.totals.rowsWaiting, 0);
    // The clock moves by the callback alone: three units of 20 minutes make 60 minutes, and 3
    // units in one hour give the 3.0 below.
    EXPECT_EQ(end.totals.running, 60min);
    EXPECT_DOUBLE_EQ(end.totals.unitsPerHour(), 3.0);
    // The running time stands still once the line has ended, so asking the line gives the same
    // figure as its totals.
    EXPECT_EQ(line.running(), 60min);
    EXPECT_EQ(end.waitingPath.parent_path(), settings.recordFolder);
    const std::vector<std::string> said = heard.said();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "ended 0");
    EXPECT_EQ(heard.end.totals.updated, 3);
    const std::vector<std::string> units = heard.units();
    EXPECT_EQ(units.size(), 3u);
    // A set drops repeated lines, so a size of 3 proves three different units. Which of the four
    // they are is left open, as the two places work side by side.
    EXPECT_EQ(std::set<std::string>(units.begin(), units.end()).size(), 3u) << "a unit updated twice";

    const CsvRows rows = readCsvFile(logPath_);
    // A heading row and one row for each of the three units, which is why the loop starts at 1.
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t row = 1; row < rows.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rows[row][5], "updated");
        // Column 11 holds the path of the unit's record as text, column 1 the interface and column
        // 5 the outcome. The record's target line must name the same interface as its row.
        const std::string text = readText(record::pathFromText(rows[row][11]));
        // One record of each unit, whichever front end runs the line.
        EXPECT_NE(text.find("\nprogram: zenvar-station "), std::string::npos) << text;
        EXPECT_NE(text.find("\noperation: update\ntarget: 192.168.4.1 via " + rows[row][1] + "\nimage: "),
                  std::string::npos)
            << text;
        EXPECT_EQ(record::pathFromText(rows[row][11]).parent_path(), settings.recordFolder);
    }
}

TEST_F(LineRunTest, TheFirstStopLetsTheRunningUpdateFinishAndTheSecondStopsItAfterItsBlock)
{
    // The stop to ask for, and what the unit, the line's status and the last commands sent must
    // then be. Finishing goes on to the end command; Aborting lets the block under way go out and
    // follows it with the abort command.
    struct Case {
        Stopping stop;
        std::string unit;
        station::ExitStatus status;
        std::vector<std::string> lastSent;
    };
    const std::vector<Case> cases{
        {Stopping::Finishing, "unit pc1 updated 02:00:00:00:01:01", station::kSuccess, {zenvar::kEndCommand}},
        {Stopping::Aborting, "unit pc1 failed 02:00:00:00:01:01", station::kInterrupted,
         {kDataCommand, zenvar::kAbortCommand}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(int(each.stop));
        settings.interfaces = {"pc1"};
        // A second unit would follow, were the line not stopping.
        bench.visits["pc1"] = {{1s, 60s, "02:00:00:00:01:01"}, {70s, 100s, "02:00:00:00:01:02"}};
        Heard told;
        station::LineRun line(settings, told, bench, clock);
        std::vector<Stopping> stages;
        // Set before start(), so that it is in place when the bench makes the place. It holds
        // references to line, stages and each, which belong to this pass of the loop.
        bench.made = [&](const std::string&, BenchPlace& place) {
            place.link.afterWrite = [&](const std::string& datagram) {
                // The stop comes from within the update itself, on a 1024-byte datagram with three
                // blocks received, so it lands at the same point in every run, in the middle of
                // the transfer.
                if (datagram.size() == 1024 && place.link.adapter.blocksReceived() == 3) {
                    stages.push_back(line.stop(each.stop));
                    // A stop never goes back to a lesser one.
                    stages.push_back(line.stop(Stopping::Finishing));
                }
            };
        };
        ASSERT_EQ(line.start(), std::nullopt);
        const station::LineEnd end = line.wait();

        // Two entries mean the hook fired once. After Aborting, the request for Finishing still
        // answers Aborting; after Finishing, a repeated Finishing does not turn into Aborting.
        EXPECT_EQ(stages, std::vector<Stopping>(2, each.stop));
        EXPECT_EQ(line.stopping(), each.stop);
        EXPECT_EQ(end.status(), each.status);
        EXPECT_EQ(end.aborted, each.stop == Stopping::Aborting);
        const std::string stopped = each.stop == Stopping::Finishing ? "stopping Finishing" : "stopping Aborting";
        // The stage is told for both requests, though the second changes nothing, and both come
        // before the unit's end. No second unit appears, although one was due at 70s.
        EXPECT_EQ(told.said(), (std::vector<std::string>{stopped, stopped, each.unit,
                                                         "ended " + std::to_string(int(each.status))}));
        const std::vector<std::string> sent = bench.places.at(0)->link.sentCommands();
        // Guards the iterator arithmetic in the next check, which would step before the beginning
        // of a shorter list.
        ASSERT_GE(sent.size(), each.lastSent.size());
        EXPECT_EQ(std::vector<std::string>(sent.end() - std::ptrdiff_t(each.lastSent.size()), sent.end()), each.lastSent);
        const CsvRows rows = readCsvFile(logPath_);
        ASSERT_GE(rows.size(), 2u);
        // Column 6 is the unit's exit status: 0 for the update that was let finish, 130 for the
        // one interrupted.
        EXPECT_EQ(rows.back()[6], std::to_string(each.stop == Stopping::Finishing ? 0 : 130));
        EXPECT_EQ(line.stop(Stopping::Aborting), each.stop) << "an ended line stops no further";
        // The next case starts with no log, so the last row it reads must be its own.
        std::filesystem::remove(logPath_);
    }
}

// The log deleted after the first unit is made again with the second's row; a folder
// in its place after the second takes no row of the third, which the line counts and
// its end fails for.
TEST_F(LineRunTest, TheLogsNewsIsToldAndARowNotLoggedFailsTheLine)
{
    settings.interfaces = {"pc1"};
    settings.units = 3;
    bench.visits["pc1"] = {{1s, 30s, "02:00:00:00:01:01"},
                           {40s, 70s, "02:00:00:00:01:02"},
                           {80s, 110s, "02:00:00:00:01:03"}};
    // Runs after the unit's own row was written, so a change made here meets the next unit's row:
    // the deletion after unit 1 affects row 2, the folder made after unit 2 affects row 3.
    heard.onUnit = [this](const station::UnitResult&, const station::LineTotals& totals) {
        if (totals.updated == 1)
            std::filesystem::remove(logPath_);
        if (totals.updated == 2) {
            // The file has to go first, because a directory cannot be created under a name that a
            // file holds.
            std::filesystem::remove(logPath_);
            std::filesystem::create_directory(logPath_);
        }
    };
    station::LineRun line(settings, heard, bench, clock);
    ASSERT_EQ(line.start(), std::nullopt);
    const station::LineEnd end = line.wait();

    const std::string log = record::pathText(logPath_);
    // News of the log comes before the unit whose row caused it, since a row is tried before the
    // unit's end is told. The closing 1 is the system error status.
    EXPECT_EQ(heard.said(), (std::vector<std::string>{"unit pc1 updated 02:00:00:00:01:01", "log made again",
                                                      "unit pc1 updated 02:00:00:00:01:02",
                                                      "not logged: " + log + ": not a regular file",
                                                      "unit pc1 updated 02:00:00:00:01:03", "ended 1"}));
    // The third unit still counts as updated. The missing row is counted apart in notLogged, and
    // that alone turns the status of an otherwise good line into a failure.
    EXPECT_EQ(end.totals.updated, 3);
    EXPECT_EQ(end.totals.notLogged, 1);
    EXPECT_EQ(end.status(), station::kSystemError);
}

TEST_F(LineRunTest, ARecordThatCannotBeKeptIsToldAndTheUnitIsUpdatedAllTheSame)
{
    settings.interfaces = {"pc1"};
    // A directory cannot be made where a regular file already stands, so keeping the record fails
    // while the line itself can start.
    settings.units = 1;
    // A file where the record folder would be.
    writeFile(settings.recordFolder, {'x'});
    bench.visits["pc1"] = {{1s, 30s, "02:00:00:00:01:01"}};
    station::LineRun line(settings, heard, bench, clock);
    ASSERT_EQ(line.start(), std::nullopt);
    EXPECT_EQ(line.wait().status(), station::kSuccess);

    const std::vector<std::string> said = heard.said();
    ASSERT_EQ(said.size(), 3u);
    // Compared by its beginning, because what follows the last colon is the system's own wording.
    // It is told before the unit's end, as the record would be started before the update.
    EXPECT_TRUE(said[0].starts_with("record not kept: cannot keep a record of this operation: cannot make " +
                                    record::pathText(settings.recordFolder) + ": "))
        << said[0];
    EXPECT_EQ(said[1], "unit pc1 updated 02:00:00:00:01:01");
    // The row is written all the same, with its record column left empty.
    EXPECT_EQ(readCsvFile(logPath_).back()[11], "") << "no record";
}

TEST_F(LineRunTest, WithoutRecordsNoneIsStartedAndWithoutALogNoneIsWritten)
{
    settings.interfaces = {};
    settings.units = 1;
    settings.keepRecords = false;
    settings.logPath = "";
    // With no interface named, the line opens a single place without a name, and the bench looks
    // up its visits under that same key.
    bench.visits[""] = {{1s, 30s, "02:00:00:00:01:01"}};
    station::LineRun line(settings, heard, bench, clock);
    ASSERT_EQ(line.start(), std::nullopt);
    const station::LineEnd end = line.wait();

    EXPECT_EQ(bench.opened, std::vector<std::string>{""}) << "the one place at the host";
    // The whole list is compared, so a line without a log or records must also give no news about
    // either.
    EXPECT_EQ(heard.said(), (std::vector<std::string>{"unit  updated 02:00:00:00:01:01", "ended 0"}));
    EXPECT_TRUE(end.waitingPath.empty());
    EXPECT_FALSE(std::filesystem::exists(settings.recordFolder));
    // Checks the folder rather than the file: a line without a log must not even make the
    // directory for one.
    EXPECT_FALSE(std::filesystem::exists(logPath_.parent_path()));
}

}  // namespace
