// The station's window over the headless binding, its line over bench places in
// virtual time: Start checks the settings, the rows follow the places, the log
// takes every unit, and Stop, the second Stop and closing end the line as they say.

#include "net/InterfaceLock.h"
#include "net/NetworkInterface.h"
#include "record/PathText.h"
#include "stationwindow/PlaceSource.h"
#include "stationwindow/StationWindow.h"
#include "support/BenchPlaces.h"
#include "support/CsvReader.h"
#include "support/TestSupport.h"
#include "toolkit/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using stationwindow::StationWindow;

// Drives a real StationWindow by clicking its controls while the line behind it works on other
// threads with simulated or held units. A test sets up the bench, fills in the settings and clicks
// Start; what the line reports is posted to the window's thread, so messages have to be run,
// through pumpUntil, before labels and rows follow. The platform records boxes, questions,
// announcements and paints, and gives the answers a test has queued. States that pass quickly are
// looked up in those records, lasting ones on the controls. Tests that need an update in progress
// hold it with a HeldPlace.
sim::SimOptions firmware()
{
    sim::SimOptions options;
    options.version = "1000";
    return options;
}

// A unit whose update stands at half way until the test lets it go on, or the line
// asks it to stop: the moment for Stop and for closing the window. Meanwhile the test
// may have it confirm more blocks; once it is taken away, nothing answers.
class HeldPlace : public station::PlaceAccess {
public:
    // With the unit taken away this returns an empty sighting, and the place's row goes back to
    // waiting for a unit.
    station::Sighting probe() override
    {
        if (!present)
            return {};
        station::Sighting unit;
        unit.found = true;
        unit.version = "10.00.FE";
        unit.hardwareAddress = "02:00:00:00:0a:01";
        return unit;
    }

    // Reports half way, 61 of 122 blocks, then stays in the loop until release or a stop request.
    // It blocks the thread that calls it, so it has to run on a thread other than the test's,
    // which is the one that lets it go.
    station::OperationResult update(const station::Sighting&, zenvar::SessionObserver& observer) override
    {
        observer.blockConfirmed({1, 61, 122, 50});
        // The lock is held except during wait_for, so a confirm or release from the test gets in
        // there, and no notification falls between the check and the wait.
        std::unique_lock lock(mutex_);
        bool stopped = false;
        // released_ is asked first: once it is true, stopRequested is not called and stopped stays
        // false, so a unit both released and told to stop ends as completed.
        while (!released_ && !(stopped = observer.stopRequested())) {
            // A confirmed progress is passed on once and then dropped; a second confirm before the
            // loop comes round replaces the first.
            if (confirmed_) {
                observer.blockConfirmed(*confirmed_);
                confirmed_.reset();
            }
            // A stop request does not notify changed_, so the wait times out after 1 ms to ask for
            // it again.
            changed_.wait_for(lock, 1ms);
        }
        // Counted when the update ends, not when it starts: a test that reads 1 knows that the
        // hold is over.
        ++updates;
        station::OperationResult result;
        result.operation = station::Operation::Update;
        result.status = stopped ? station::kInterrupted : station::kSuccess;
        result.outcome = stopped ? station::Outcome::Interrupted : station::Outcome::Completed;
        result.hardwareAddress = "02:00:00:00:0a:01";
        stoppedByLine = stopped;
        return result;
    }

    // released_ is not set back, so later updates of the same unit run straight through; a test
    // that needs another hold makes a new HeldPlace.
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    void confirm(const zenvar::TransferProgress& progress)
    {
        std::lock_guard lock(mutex_);
        confirmed_ = progress;
        changed_.notify_all();
    }

    // The place has a clock of its own: pause adds to it and returns at once, so the line's waits
    // take no real time.
    std::chrono::milliseconds now() override { return time_.load(); }
    void pause(std::chrono::milliseconds duration) override { time_ = time_.load() + duration; }

    // These three are shared between the line's thread and the test's without the mutex, so they
    // are atomics.
    std::atomic<int> updates = 0;
    std::atomic<bool> stoppedByLine = false;
    std::atomic<bool> present = true;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    std::optional<zenvar::TransferProgress> confirmed_;
    std::atomic<std::chrono::milliseconds> time_{0ms};
};

// The bench the window's places come from: each interface a bench place with its
// units in virtual time, or a held unit.
class Bench : public stationwindow::PlaceSource, public BenchPlaces {
public:
    // What choices returns; a test changes it and clicks Refresh to let the window see it.
    std::vector<stationwindow::PlaceChoice> offered;
    // The bench shares ownership with the test, so a held unit lives on after the test's own
    // pointer has gone, until its name is given another one.
    std::map<std::string, std::shared_ptr<HeldPlace>> held;

    std::vector<stationwindow::PlaceChoice> choices() override { return offered; }

    // Fills played anew from held each time, so a unit put into held before Start takes part in
    // that line. played gets raw pointers, so held must keep its units as long as the line runs.
    std::unique_ptr<station::LinePlaces> open(const station::LineSettings& settings,
                                              const station::StartRecord& startRecord) override
    {
        played.clear();
        for (const auto& [name, place] : held)
            played[name] = place.get();
        return openPlaces(settings, startRecord);
    }
};

// Each test gets a new window over its own temporary folder, platform and bench. The order of the
// members matters: image_ and logPath_ are built from folder_, and window, declared last, is
// destroyed first, while the application and the bench it was given still exist.
class StationWindowTest : public ::testing::Test {
protected:
    StationWindowTest()
    {
        // The image and the two offered interfaces have to be there before the window is, since
        // its boxes list them without a Refresh.
        writeFile(image_, makeImage(60'000));
        bench.offered = {{"pc1", "192.168.4.2/24"}, {"pc2", "192.168.4.3/24"}};
        // The clock reads now at each call, so a test that changes now moves the window's date.
        window = std::make_unique<StationWindow>(application, bench, folder_.path(), [this] { return now; });
        platform.showWindow(*window);
    }

    // A failed ASSERT may leave a test with an update still held. Releasing the units first lets
    // such an update return, so that endLine does not meet one that is still waiting.
    ~StationWindowTest() override
    {
        for (auto& [name, place] : bench.held)
            place->release();
        window->endLine();
    }

    // The settings of a line on both places.
    void fillIn()
    {
        // Sets the file, two places and the log each time, so a further call also repairs what an
        // earlier case has spoiled.
        window->eFirmwareFile.setText(record::pathText(image_));
        window->cbPlaces[0].setChecked(true);
        window->cbPlaces[1].setChecked(true);
        window->eLogFile.setText(record::pathText(logPath_));
    }

    // A line on pc1 alone, its unit's update held at half way.
    std::shared_ptr<HeldPlace> startHeldUpdate()
    {
        // A new unit for each call, since a released one holds no more. The function returns right
        // after the click, when the unit may not be at half way yet: callers pump until row 0 says
        // "updating 50 %" before they act.
        auto held = std::make_shared<HeldPlace>();
        bench.held["pc1"] = held;
        fillIn();
        window->cbPlaces[1].setChecked(false);
        window->btStart.click();
        return held;
    }

    // Lets the window's thread run what the line posted until done says so, for at
    // most a while of real time.
    bool pumpUntil(const std::function<bool()>& done)
    {
        // The limit is in real time although the line's own time is virtual: it ends a test that
        // would otherwise hang.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // The condition is asked before messages are run, so if it holds already, nothing is
        // processed. When time runs out the result is false, and the caller has to assert on it.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            platform.processMessages();
            // Leaves the line's threads time to post more before the next round.
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Compares the whole label, so a row with "; stopped" behind its state no longer matches the
    // plain state.
    bool rowSays(std::size_t row, const std::string& state) const { return window->rows[row].lbState.text() == state; }

    // cbPlaces[0] speaks for all the boxes. The names come in the order of the list, which is also
    // the order of kIdle, so the two can be compared directly.
    std::vector<std::string> settingsEnabled() const
    {
        std::vector<std::string> enabled;
        for (const tk::Control* control : std::initializer_list<const tk::Control*>{
                 &window->eFirmwareFile, &window->btBrowse, &window->cbPlaces[0], &window->btRefresh,
                 &window->eSkipVersion, &window->eLogFile, &window->btStart, &window->btStop}) {
            if (control->enabled())
                enabled.push_back(control->name());
        }
        return enabled;
    }

    // What may be used while no line runs: all of the controls in that list but btStop. A running
    // line turns this round and leaves btStop alone enabled.
    const std::vector<std::string> kIdle{"eFirmwareFile", "btBrowse", "cbPlace1",  "btRefresh",
                                         "eSkipVersion",  "eLogFile", "btStart"};
    // Noon of 2024-10-04 in UTC: the same day in every time zone but the farthest.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point{} + 20'000 * 24h + 12h;
    TempDir folder_;
    const std::filesystem::path image_ = folder_.file("FW 2.ZNVF");
    // Not a name the window would propose, so once it is in the field it counts as typed by the
    // user.
    const std::filesystem::path logPath_ = folder_.file("logs") / "line.csv";
    tk::HeadlessPlatform platform;
    tk::Application application{platform, "zenvar-station"};
    Bench bench;
    std::unique_ptr<StationWindow> window;
};

TEST_F(StationWindowTest, OffersAPlacePerInterfaceAndTheLogOfTheDay)
{
    EXPECT_EQ(window->caption(), "Zenvar Flashing Station");
    EXPECT_EQ(window->cbPlaces[0].caption(), "pc1  192.168.4.2/24");
    EXPECT_EQ(window->cbPlaces[1].caption(), "pc2  192.168.4.3/24");
    EXPECT_TRUE(window->cbPlaces[1].visible());
    EXPECT_FALSE(window->cbPlaces[2].visible());
    // The fixture's now is 20,000 days and 12 hours after the start of 1970, which falls on
    // 2024-10-04 and gives the proposed name.
    EXPECT_EQ(window->eLogFile.text(), record::pathText(folder_.file("line-2024-10-04.csv")));
    for (const StationWindow::PlaceRow& row : window->rows)
        EXPECT_FALSE(row.pbProgress.visible());
    EXPECT_EQ(settingsEnabled(), kIdle);

    // Refresh keeps the ticks of the interfaces still there, in their new places.
    window->cbPlaces[1].setChecked(true);
    // pc2 stays in the second box with its tick. pc1, which was not ticked, goes, and pc0 takes
    // over its box unticked.
    bench.offered = {{"pc0", "192.168.4.9/24"}, {"pc2", "192.168.4.3/24"}};
    window->btRefresh.click();
    EXPECT_EQ(window->cbPlaces[0].caption(), "pc0  192.168.4.9/24");
    EXPECT_FALSE(window->cbPlaces[0].checked());
    EXPECT_TRUE(window->cbPlaces[1].checked());

    // A ticked place would be kept although it is no longer offered, so pc2 has to be unticked
    // before the list can become empty.
    window->cbPlaces[1].setChecked(false);
    bench.offered.clear();
    window->btRefresh.click();
    EXPECT_FALSE(window->cbPlaces[0].visible());
    EXPECT_EQ(window->lbStatus.text(),
              "No network interface is up on the adapters' subnet; connect one and press Refresh.");
}

// Gives the visible boxes in order, each as its caption with [x] behind it when ticked, so one
// comparison checks captions, order and ticks together.
std::vector<std::string> offeredPlaces(const StationWindow& window)
{
    std::vector<std::string> shown;
    for (const tk::CheckBox& choice : window.cbPlaces) {
        if (choice.visible())
            shown.push_back(choice.caption() + (choice.checked() ? " [x]" : ""));
    }
    return shown;
}

// A unit switched off takes its access point with it, and its dongle may lose its
// address too; a dongle plugged in again comes back with another index. Refresh keeps
// every ticked place, by its name, lists the places in the order of their names, and
// a note that no longer holds goes.
TEST_F(StationWindowTest, RefreshKeepsTheTickedPlacesByNameInTheOrderOfTheirNames)
{
    // Offered out of order. The digits in the names count as numbers: pc10 comes after pc2, where
    // a comparison character by character would put it before.
    bench.offered = {{"pc10", "192.168.4.11/24"}, {"pc2", "192.168.4.3/24"}, {"pc1", "192.168.4.2/24"}};
    window->btRefresh.click();
    EXPECT_EQ(offeredPlaces(*window),
              (std::vector<std::string>{"pc1  192.168.4.2/24", "pc2  192.168.4.3/24", "pc10  192.168.4.11/24"}));
    window->cbPlaces[1].setChecked(true);
    window->cbPlaces[2].setChecked(true);

    // pc2 is ticked but no longer offered: its box stays, with no address in the caption. pc10
    // moves from the third box to the fourth and takes its tick along.
    bench.offered = {{"pc10", "192.168.4.11/24"}, {"pc3", "192.168.4.4/24"}, {"pc1", "192.168.4.2/24"}};
    window->btRefresh.click();
    EXPECT_EQ(offeredPlaces(*window), (std::vector<std::string>{"pc1  192.168.4.2/24", "pc2 [x]", "pc3  192.168.4.4/24",
                                                                "pc10  192.168.4.11/24 [x]"}));
    EXPECT_EQ(window->lbStatus.text(), "");

    // A line on the ticked places, in that order: pc2 stands in the box it had.
    window->eFirmwareFile.setText(record::pathText(image_));
    window->eLogFile.setText(record::pathText(logPath_));
    window->btStart.click();
    ASSERT_TRUE(window->lineRunning());
    // Rows count the ticked places, not the boxes: pc2 stands in the second box but gets row 0.
    EXPECT_EQ(bench.opened, (std::vector<std::string>{"pc2", "pc10"}));
    EXPECT_EQ(window->rows[0].lbInterface.text(), "pc2");
    window->btStop.click();
    ASSERT_TRUE(pumpUntil([&] { return !window->lineRunning(); }));

    // More interfaces than places, then fewer: the note comes and goes; other news stays.
    bench.offered.clear();
    // 17 interfaces for 16 boxes. The ticked pc2 and pc10 are among them, so no kept place adds to
    // the number in the note.
    for (int place = 1; place <= 17; ++place)
        bench.offered.push_back({"pc" + std::to_string(place), "192.168.4." + std::to_string(place + 1) + "/24"});
    window->btRefresh.click();
    EXPECT_EQ(window->lbStatus.text(), "Only the first 16 of 17 interfaces can be places.");
    EXPECT_EQ(window->cbPlaces[15].caption(), "pc16  192.168.4.17/24");
    // Leaves pc1 to pc4 offered. With pc10, kept for its tick, that makes five places, which fit
    // into 16 boxes, so the note goes.
    bench.offered.resize(4);
    window->btRefresh.click();
    EXPECT_EQ(window->lbStatus.text(), "");
    window->btStart.click();
    ASSERT_TRUE(window->lineRunning());
    window->btStop.click();
    ASSERT_TRUE(pumpUntil([&] { return !window->lineRunning(); }));
    // Refresh takes back its own note but leaves the news of the line's end.
    window->btRefresh.click();
    EXPECT_EQ(window->lbStatus.text(), "The line has stopped.");
}

TEST_F(StationWindowTest, StartRefusesSettingsThatCannotRunALineAndSaysWhy)
{
    struct Case {
        const char* what;
        std::function<void()> spoil;
        // The beginning of the expected text; what follows it in the box is not compared.
        std::string box;
    };
    const std::string missing = record::pathText(folder_.file("gone.ZNVF"));
    const std::vector<Case> cases{
        {"no file", [&] { window->eFirmwareFile.setText(""); }, "Choose the firmware file to program."},
        {"missing file", [&] { window->eFirmwareFile.setText(missing); },
         "File open error.\n" + missing + ": No such file or directory."},
        {"a folder for a file", [&] { window->eFirmwareFile.setText(record::pathText(folder_.path())); },
         "File open error.\n" + record::pathText(folder_.path()) + ": Is a directory."},
        {"no place", [&] { window->cbPlaces[0].setChecked(false), window->cbPlaces[1].setChecked(false); },
         "Tick at least one place: the network interface of each adapter on the bench."},
        {"no log", [&] { window->eLogFile.setText(""); }, "Name the log file that keeps every unit's outcome."},
        {"a log that cannot be opened", [&] { window->eLogFile.setText(record::pathText(folder_.path())); },
         "Cannot append to the log file " + record::pathText(folder_.path()) + ": not a regular file"},
        {"another program's file as the log",
         [&] {
             // Written when this case has its turn. The first line is not the log's header, so
             // Start has to refuse the file rather than append rows to it.
             writeFile(folder_.file("other.csv"), {'a', ',', 'b', '\r', '\n'});
             window->eLogFile.setText(record::pathText(folder_.file("other.csv")));
         },
         "Cannot append to the log file " + record::pathText(folder_.file("other.csv")) +
             ": its first line is \"a,b\", not the production log's header"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // Valid settings again before each case, so that the one thing spoiled is the reason for
        // the refusal.
        fillIn();
        each.spoil();
        platform.boxes.clear();
        window->btStart.click();
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].text.substr(0, each.box.size()), each.box);
        EXPECT_FALSE(window->lineRunning());
        // Start refuses before it opens a place, also where the log is at fault: the log has to be
        // checked ahead of the places.
        EXPECT_TRUE(bench.opened.empty());
        EXPECT_EQ(settingsEnabled(), kIdle);
    }
}

TEST_F(StationWindowTest, ALineUpdatesTheUnitsOfBothPlacesAndTheRowsAndLogFollow)
{
    // pc2's unit differs from pc1's in its address and in one option, a wrong checksum at block 3,
    // so one line shows a success and a failure side by side.
    sim::SimOptions faulty = firmware();
    faulty.wrongChecksumAtBlock = 3;
    bench.visits["pc1"] = {{1s, 100'000s, "02:00:00:00:01:01", firmware()}};
    bench.visits["pc2"] = {{1s, 100'000s, "02:00:00:00:02:01", faulty}};
    fillIn();
    window->btStart.click();
    ASSERT_TRUE(window->lineRunning());
    EXPECT_EQ(bench.opened, (std::vector<std::string>{"pc1", "pc2"}));
    EXPECT_EQ(settingsEnabled(), std::vector<std::string>{"btStop"});
    EXPECT_EQ(window->rows[0].lbInterface.text(), "pc1");
    EXPECT_TRUE(window->rows[1].pbProgress.visible());
    EXPECT_FALSE(window->rows[2].pbProgress.visible());

    // Counts in the record of announcements, not on lbStatus: the two units may end in either
    // order, and the later text replaces the earlier one.
    auto said = [&](const std::string& text) {
        return std::count(platform.announcements.begin(), platform.announcements.end(), text);
    };
    ASSERT_TRUE(pumpUntil([&] {
        return said("pc1: updated, 02:00:00:00:01:01") + said("pc2: failed, 02:00:00:00:02:01") == 2;
    }));
    // The rate depends on how long the units took, so the comparison stops before its number.
    EXPECT_TRUE(window->lbTotals.text().starts_with("Updated: 1   Failed: 1   Skipped: 0   Units per hour: "))
        << window->lbTotals.text();
    // A reference, not a copy: done and failed are read again after the next Start and then show
    // the new line's rows.
    const StationWindow::PlaceRow& done = window->rows[0];
    EXPECT_EQ(done.lbAddress.text(), "02:00:00:00:01:01");
    EXPECT_EQ(done.lbState.text(), "done: turn power off");
    EXPECT_EQ(done.lbState.color(), tk::clLime);
    EXPECT_EQ(done.lbInterface.color(), tk::clLime);
    EXPECT_EQ(done.pbProgress.position(), 100);
    const StationWindow::PlaceRow& failed = window->rows[1];
    EXPECT_EQ(failed.lbAddress.text(), "02:00:00:00:02:01");
    EXPECT_EQ(failed.lbState.text(), "FAILED: checksum error, cycle power");
    EXPECT_EQ(failed.lbState.color(), tk::clRed);
    // The bar stays where the failure stopped it, short of the end.
    EXPECT_LT(failed.pbProgress.position(), 100);
    EXPECT_NE(window->lbTotals.text().find("Log: " + record::pathText(logPath_)), std::string::npos);

    // The rows went through their states.
    auto painted = [&](const std::string& label, const std::string& text) {
        // Searches the record of paints, since by now the labels may show later states than the
        // ones asked for.
        return std::any_of(platform.paints.begin(), platform.paints.end(), [&](const tk::HeadlessPlatform::Paint& paint) {
            return paint.label == label && paint.text == text;
        });
    };
    EXPECT_TRUE(painted("lbState1", "waiting for a unit"));
    EXPECT_TRUE(painted("lbState2", "FAILED: checksum error, cycle power"));

    window->btStop.click();
    ASSERT_TRUE(pumpUntil([&] { return !window->lineRunning(); }));
    EXPECT_EQ(settingsEnabled(), kIdle);
    EXPECT_EQ(window->lbStatus.text(), "The line has stopped.");
    EXPECT_TRUE(platform.questions.empty()) << "nothing was being updated";

    // The header and one row for each unit. The units may end in either order, hence the multiset
    // of interface (column 1) and outcome (column 5).
    const CsvRows rows = readCsvFile(logPath_);
    ASSERT_EQ(rows.size(), 3u);
    std::multiset<std::string> outcomes{rows[1][1] + " " + rows[1][5], rows[2][1] + " " + rows[2][5]};
    EXPECT_EQ(outcomes, (std::multiset<std::string>{"pc1 updated", "pc2 failed"}));

    // The next line's rows start afresh, not where the last line left them.
    window->btStart.click();
    ASSERT_TRUE(window->lineRunning());
    // Read before any message is run, so these are the values that Start itself gives the rows.
    for (const StationWindow::PlaceRow* row : {&done, &failed}) {
        EXPECT_EQ(row->lbState.text(), "waiting for a unit");
        EXPECT_EQ(row->lbState.color(), tk::clBtnFace);
        EXPECT_EQ(row->lbAddress.text(), "");
        EXPECT_EQ(row->pbProgress.position(), 0);
    }
}

TEST_F(StationWindowTest, StopLetsTheRunningUpdateFinishAndASecondStopAsksThenStopsIt)
{
    // Both rounds use the same window, so the second also shows that a line can be started after
    // one that was stopped.
    for (const bool secondStop : {false, true}) {
        SCOPED_TRACE(secondStop ? "stopped twice" : "stopped once");
        auto held = startHeldUpdate();
        ASSERT_TRUE(pumpUntil([&] { return rowSays(0, "updating 50 %"); }));
        EXPECT_EQ(window->rows[0].pbProgress.position(), 50);

        window->btStop.click();
        EXPECT_EQ(window->lbStatus.text(), "Stopping: no new unit is started; the running updates finish. "
                                           "Stop again stops them after the block on its way.");
        // No to the question changes nothing.
        platform.questionAnswers = {false};
        // The first Stop asked nothing; this second click brings the first question, so the count
        // is one.
        window->btStop.click();
        ASSERT_EQ(platform.questions.size(), 1u);
        EXPECT_EQ(platform.questions[0].text, "Stop the running updates now? Each stops after the block on its way, "
                                              "and its unit must be updated again.");
        EXPECT_EQ(platform.questions[0].caption, "zenvar-station");
        platform.processMessages();
        EXPECT_TRUE(window->lineRunning());
        // btStop stays enabled after a No, so the same question can be asked again.
        EXPECT_EQ(settingsEnabled(), std::vector<std::string>{"btStop"});

        if (secondStop) {
            platform.questionAnswers = {true};
            window->btStop.click();
        } else {
            held->release();
        }
        ASSERT_TRUE(pumpUntil([&] { return !window->lineRunning(); }));
        // updates goes up at the end of an update: 1 means that the held one has ended and no
        // other was run.
        EXPECT_EQ(held->updates, 1);
        EXPECT_EQ(held->stoppedByLine, secondStop);
        // The place no longer watches; what its unit needs still shows.
        EXPECT_EQ(window->rows[0].lbState.text(),
                  secondStop ? "FAILED: interrupted, cycle power; stopped" : "done: turn power off; stopped");
        EXPECT_EQ(settingsEnabled(), kIdle);
        // The next round expects exactly one question again.
        platform.questions.clear();
    }
}

TEST_F(StationWindowTest, ClosingDuringAnUpdateAsksAndClosesOnceTheUpdateHasFinished)
{
    auto held = std::make_shared<HeldPlace>();
    bench.held["pc1"] = held;
    // pc2 is ticked too, but the test gives it no unit, so the one update in progress is pc1's.
    fillIn();
    window->btStart.click();
    ASSERT_TRUE(pumpUntil([&] { return rowSays(0, "updating 50 %"); }));

    platform.questionAnswers = {false};
    EXPECT_FALSE(application.requestClose(*window));
    ASSERT_EQ(platform.questions.size(), 1u);
    EXPECT_EQ(platform.questions[0].text,
              "Units are being updated. Stop the line and close the window once their updates have finished?");
    platform.processMessages();
    EXPECT_TRUE(window->lineRunning());
    EXPECT_FALSE(platform.mainWindowClosed);

    platform.questionAnswers = {true};
    // Even after a Yes the request is answered with false: the window stays for now and closes by
    // itself once the line has ended.
    EXPECT_FALSE(application.requestClose(*window));
    EXPECT_FALSE(platform.mainWindowClosed) << "not while the unit is being updated";
    EXPECT_TRUE(window->lineRunning());
    held->release();
    ASSERT_TRUE(pumpUntil([&] { return platform.mainWindowClosed; }));
    EXPECT_FALSE(window->lineRunning());
    // Closing waited for the update and did not ask it to stop.
    EXPECT_FALSE(held->stoppedByLine);
}

// Logged off or shut down while a unit is being updated: before the program may end,
// its update stops as after the second Stop, and its row is written. Nobody is
// there to answer a question.
TEST_F(StationWindowTest, TheEndOfTheSessionStopsTheRunningUpdatesAsTheSecondStopDoes)
{
    auto held = startHeldUpdate();
    ASSERT_TRUE(pumpUntil([&] { return rowSays(0, "updating 50 %"); }));
    // The results are read right after this call, without pumping: it must not return before the
    // update has ended and its row is in the file.
    application.sessionEnds(*window);
    EXPECT_EQ(held->updates, 1);
    EXPECT_TRUE(held->stoppedByLine);
    EXPECT_TRUE(platform.questions.empty());
    const CsvRows rows = readCsvFile(logPath_);
    // The header and the interrupted unit's row, with outcome failed and status 130.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][5], "failed");
    EXPECT_EQ(rows[1][6], "130");
}

TEST_F(StationWindowTest, AnIdleWindowClosesWithoutAQuestion)
{
    // With no line running the request is granted at once; during an update it returns false and
    // asks first.
    EXPECT_TRUE(application.requestClose(*window));
    EXPECT_TRUE(platform.questions.empty());
}

TEST_F(StationWindowTest, AnInterfaceGoneSinceRefreshIsRefusedWithABox)
{
    // The window has listed pc2 already and still offers it; the loss shows when Start opens the
    // places. pc1 is still there, yet the whole line is refused.
    bench.gone = "pc2";
    fillIn();
    window->btStart.click();
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_TRUE(platform.boxes[0].text.starts_with("Unknown interface \"pc2\".")) << platform.boxes[0].text;
    EXPECT_FALSE(window->lineRunning());
    EXPECT_EQ(settingsEnabled(), kIdle);
    EXPECT_FALSE(window->rows[0].pbProgress.visible());
}

TEST_F(StationWindowTest, AnInterfaceInUseByAnotherProgramIsRefusedWithABoxThatNamesIt)
{
    // One interface in use is enough to refuse the line, although pc1 is free.
    bench.inUse = "pc2";
    fillIn();
    window->btStart.click();
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, "pc2 is in use by zenvar-flash line (process 4242)");
    EXPECT_FALSE(window->lineRunning());
    EXPECT_EQ(settingsEnabled(), kIdle);
}

// A line that has stopped holds its interfaces no more: a line on the command line
// may start there.
TEST_F(StationWindowTest, ALineThatHasStoppedLetsGoOfItsInterfaces)
{
    fillIn();
    window->btStart.click();
    ASSERT_TRUE(window->lineRunning());
    // closes has to go from 0 to 1 by the time lineRunning is false, with no further messages run:
    // a line counts as ended only after its places are closed.
    EXPECT_EQ(bench.closes, 0);
    window->btStop.click();
    ASSERT_TRUE(pumpUntil([&] { return !window->lineRunning(); }));
    EXPECT_EQ(bench.closes, 1);
}

TEST_F(StationWindowTest, ALogThatCannotTakeRowsIsToldOnceAndInRedUntilTheLineEnds)
{
    auto held = startHeldUpdate();
    // At half way the line has its log file already, so the path can be taken from under it; the
    // row is due when the update ends.
    ASSERT_TRUE(pumpUntil([&] { return rowSays(0, "updating 50 %"); }));
    // A folder where the log was: no row can go there.
    std::filesystem::remove(logPath_);
    std::filesystem::create_directory(logPath_);
    held->release();
    ASSERT_TRUE(pumpUntil([&] { return window->lbTotals.text().starts_with("Updated: 1 "); }));
    const std::string failure =
        "The log file could not take a unit's row: " + record::pathText(logPath_) + ": not a regular file";
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, failure);
    EXPECT_TRUE(window->lineRunning());
    EXPECT_TRUE(window->lbTotals.text().ends_with("   Not logged: 1")) << window->lbTotals.text();
    EXPECT_EQ(window->lbTotals.color(), tk::clRed);

    // Other news on the status line leaves the totals red, to the end of the line.
    window->btStop.click();
    ASSERT_TRUE(pumpUntil([&] { return !window->lineRunning(); }));
    EXPECT_EQ(window->lbTotals.color(), tk::clRed);
    EXPECT_TRUE(window->lbTotals.text().ends_with("   Not logged: 1")) << window->lbTotals.text();
    EXPECT_EQ(window->lbStatus.text(), "The line has stopped: 1 row is not in the log file");

    // The next line starts without.
    std::filesystem::remove(logPath_);
    // The folder is gone, so Start can make the log anew. The unit was released earlier, so its
    // next update is not held.
    window->btStart.click();
    ASSERT_TRUE(window->lineRunning());
    EXPECT_EQ(window->lbTotals.color(), tk::clBtnFace);
    EXPECT_EQ(window->lbTotals.text().find("Not logged"), std::string::npos);
}

TEST_F(StationWindowTest, ALogDeletedWhileTheLineRunsIsMadeAgainAndSaidSo)
{
    // An earlier line's log, which someone deletes once this line runs.
    std::filesystem::create_directories(logPath_.parent_path());
    // The file has to begin with the log's own header, or Start would refuse it.
    const std::string header = record::ProductionLog::headerLine();
    writeFile(logPath_, std::vector<std::uint8_t>(header.begin(), header.end()));
    auto held = startHeldUpdate();
    ASSERT_TRUE(pumpUntil([&] { return rowSays(0, "updating 50 %"); }));
    // Removed while the unit is held, so the row written after the release is the first to meet
    // the missing file.
    std::filesystem::remove(logPath_);
    held->release();
    ASSERT_TRUE(pumpUntil([&] { return window->lbTotals.text().starts_with("Updated: 1 "); }));
    const std::string madeAgain =
        "The log file " + record::pathText(logPath_) + " was gone: it is made again, with its header.";
    EXPECT_EQ(std::count(platform.announcements.begin(), platform.announcements.end(), madeAgain), 1);
    window->btStop.click();
    ASSERT_TRUE(pumpUntil([&] { return !window->lineRunning(); }));
    const CsvRows rows = readCsvFile(logPath_);
    // The header and the unit's row: the row that found the file gone is not lost.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "time");
    EXPECT_EQ(rows[1][1], "pc1");
    EXPECT_EQ(window->lbStatus.text(), "The line has stopped.");
}

TEST_F(StationWindowTest, ALineThatEndsWhileTheSecondStopAsksIsLeftAsItEnded)
{
    // The closing round has to come second: it ends with mainWindowClosed true, which nothing here
    // sets back, while the other round expects false.
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing asked first" : "stopped");
        auto held = startHeldUpdate();
        ASSERT_TRUE(pumpUntil([&] { return rowSays(0, "updating 50 %"); }));
        // For the question that closing asks. The first Stop asks nothing, and the answer for the
        // second Stop is queued further down.
        platform.questionAnswers = {true};
        if (closing)
            EXPECT_FALSE(application.requestClose(*window));
        else
            window->btStop.click();

        // The update finishes, and the line with it, while the question is up.
        bool ended = false;
        // Runs while the question is up and pumps messages from inside it, so the line's end
        // reaches the window before the answer does.
        platform.onQuestion = [&](const tk::HeadlessPlatform::ShownBox&) {
            held->release();
            ended = pumpUntil([&] { return !window->lineRunning(); });
        };
        // This Yes comes too late: the line has ended, so the answer must neither stop the unit
        // nor change the status line.
        platform.questionAnswers = {true};
        window->btStop.click();
        // The callback refers to held and ended of this round, which are gone in the next.
        platform.onQuestion = nullptr;
        ASSERT_TRUE(ended);
        EXPECT_FALSE(held->stoppedByLine);
        EXPECT_EQ(window->lbStatus.text(), "The line has stopped.");
        EXPECT_EQ(settingsEnabled(), kIdle);
        EXPECT_EQ(platform.mainWindowClosed, closing);
    }
}

TEST_F(StationWindowTest, SixteenPlacesWithLongNamesFitTheWindowAndNoControlsOverlap)
{
    bench.offered.clear();
    // Eleven characters and the four digits of 1001 to 1016 make names of 15, the longest that
    // Linux allows for an interface.
    for (int place = 1; place <= 16; ++place)
        bench.offered.push_back({"enx02000000" + std::to_string(1000 + place), "192.168.4." + std::to_string(place + 1) + "/24"});
    window->btRefresh.click();
    fillIn();
    // fillIn ticks the first two; all 16 have to be ticked for all the rows to be in use.
    for (tk::CheckBox& choice : window->cbPlaces)
        choice.setChecked(true);
    window->btStart.click();
    ASSERT_TRUE(window->lineRunning());
    EXPECT_EQ(bench.opened.size(), 16u);
    EXPECT_EQ(window->rows[15].lbInterface.text(), "enx020000001016");
    EXPECT_TRUE(window->rows[15].pbProgress.visible());

    // The loops do not ask whether a control is visible, so a hidden one in this list needs room
    // of its own too.
    const std::vector<tk::Control*>& controls = window->controls();
    for (std::size_t first = 0; first < controls.size(); ++first) {
        const tk::Bounds a = controls[first]->bounds();
        EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.left + a.width <= window->clientWidth() &&
                    a.top + a.height <= window->clientHeight())
            << controls[first]->name() << " leaves the window";
        for (std::size_t second = first + 1; second < controls.size(); ++second) {
            const tk::Bounds b = controls[second]->bounds();
            // Touching edges count as apart: a control from 0 to 100 and one that starts at 100
            // pass, since 100 <= 100; a start at 99 fails unless they are apart vertically.
            const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left || a.top + a.height <= b.top ||
                               b.top + b.height <= a.top;
            EXPECT_TRUE(apart) << controls[first]->name() << " overlaps " << controls[second]->name();
        }
    }
}

TEST_F(StationWindowTest, ClosingAfterStopAbortsTheRunningUpdatesOnceTheSecondStopsQuestionIsYes)
{
    auto held = startHeldUpdate();
    ASSERT_TRUE(pumpUntil([&] { return rowSays(0, "updating 50 %"); }));
    window->btStop.click();

    platform.questionAnswers = {true};
    // After Stop, closing does not ask whether to wait but puts the second Stop's question. Its
    // Yes stops the update, so the window closes without a release.
    EXPECT_FALSE(application.requestClose(*window));
    ASSERT_EQ(platform.questions.size(), 1u);
    EXPECT_TRUE(platform.questions[0].text.starts_with("Stop the running updates now?"));
    ASSERT_TRUE(pumpUntil([&] { return platform.mainWindowClosed; }));
    EXPECT_TRUE(held->stoppedByLine);
}

TEST_F(StationWindowTest, RecordsThatCannotBeKeptAreToldOnTheStatusLine)
{
    // A file where the window's record folder would be.
    const std::filesystem::path records = folder_.file("records");
    writeFile(records, {'x'});
    // The old window goes first; assigning the new one directly would have both exist at once on
    // the same bench and application.
    window.reset();
    window = std::make_unique<StationWindow>(application, bench, records, [this] { return now; });
    platform.showWindow(*window);
    bench.visits["pc1"] = {{1s, 100'000s, "02:00:00:00:01:01", firmware()}};
    fillIn();
    window->cbPlaces[1].setChecked(false);
    window->btStart.click();
    // By now the outcome has replaced the note about the records, so the note is looked up among
    // the announcements below.
    ASSERT_TRUE(pumpUntil([&] { return window->lbStatus.text() == "pc1: updated, 02:00:00:00:01:01"; }));
    // Ends where the system's own reason begins, which is not compared.
    const std::string told = "No record of the updates can be kept: cannot keep a record of this operation: cannot make " +
                             record::pathText(records) + ": ";
    EXPECT_EQ(std::count_if(platform.announcements.begin(), platform.announcements.end(),
                            [&](const std::string& text) { return text.starts_with(told); }),
              1);
    window->btStop.click();
    ASSERT_TRUE(pumpUntil([&] { return !window->lineRunning(); }));
    EXPECT_EQ(readCsvFile(logPath_).back()[1], "pc1") << "the unit was updated and logged all the same";
}

TEST_F(StationWindowTest, AUnitOfUnknownHardwareAddressIsUpdatedOnceAndSaidSo)
{
    bench.visits["pc1"] = {{1s, 100'000s, "", firmware()}};
    fillIn();
    window->cbPlaces[1].setChecked(false);
    window->btStart.click();
    ASSERT_TRUE(pumpUntil([&] { return window->lbStatus.text() == "pc1: updated, hardware address unknown"; }));
    EXPECT_EQ(window->rows[0].lbState.text(), "done: turn power off");
    // The row's label stays empty, like column 2 of the log; the words about the unknown address
    // stand in the status line alone.
    EXPECT_EQ(window->rows[0].lbAddress.text(), "");
    window->btStop.click();
    ASSERT_TRUE(pumpUntil([&] { return !window->lineRunning(); }));
    EXPECT_TRUE(window->lbTotals.text().starts_with("Updated: 1   Failed: 0")) << window->lbTotals.text();
    const CsvRows rows = readCsvFile(logPath_);
    // The header and one row: the unit was not updated a second time before the line ended.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][2], "");
}

TEST_F(StationWindowTest, ClosingWhileTheSecondStopAsksWaitsForItsAnswer)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        auto held = startHeldUpdate();
        ASSERT_TRUE(pumpUntil([&] { return rowSays(0, "updating 50 %"); }));
        window->btStop.click();

        platform.questions.clear();
        // Starts as true, so the false expected below shows that the request was made and refused.
        bool closed = true;
        std::size_t askedMeanwhile = 0;
        platform.onQuestion = [&](const tk::HeadlessPlatform::ShownBox&) {
            platform.onQuestion = nullptr;
            closed = application.requestClose(*window);
            // Leaves out the question that is already up; questions was cleared just before, so
            // that is the one subtracted.
            askedMeanwhile = platform.questions.size() - 1;
        };
        // The close, once the question is answered, asks again unless the updates already stop.
        platform.questionAnswers = {yes, false};
        window->btStop.click();
        EXPECT_FALSE(closed);
        EXPECT_EQ(askedMeanwhile, 0u) << "one question at a time";
        // After Yes the updates already stop, so the close has nothing to ask: one question. After
        // No the close asks in its turn and gets the queued No: two.
        EXPECT_EQ(platform.questions.size(), yes ? 1u : 2u);
        // After No nothing stops the update, so it has to be released; the window then still
        // closes once the line has ended.
        if (!yes)
            held->release();
        ASSERT_TRUE(pumpUntil([&] { return platform.mainWindowClosed; }));
        EXPECT_EQ(held->stoppedByLine, yes);
        // The next round waits for this flag and would go on at once if it stayed true.
        platform.mainWindowClosed = false;
    }
}

// Progress and outcomes that come after Stop leave the stopping in view until the
// line has ended; then the rows say that their places no longer watch.
TEST_F(StationWindowTest, TheStatusLineSaysTheLineStopsUntilItHasAndThenTheRowsSayItStopped)
{
    auto held = startHeldUpdate();
    ASSERT_TRUE(pumpUntil([&] { return rowSays(0, "updating 50 %"); }));
    window->btStop.click();
    const std::string stopping = "Stopping: no new unit is started; the running updates finish. "
                                 "Stop again stops them after the block on its way.";
    ASSERT_EQ(window->lbStatus.text(), stopping);

    // Ten seconds pass on the platform's clock, and still the confirmed block changes the row
    // alone, not the status line.
    platform.clock += 10s;
    // 80 of 122 blocks are 65.6 %, given as 66.
    held->confirm({1, 80, 122, 66});
    ASSERT_TRUE(pumpUntil([&] { return rowSays(0, "updating 66 %"); }));
    EXPECT_EQ(window->lbStatus.text(), stopping);
    EXPECT_EQ(window->rows[0].pbProgress.position(), 66);

    held->release();
    ASSERT_TRUE(pumpUntil([&] { return !window->lineRunning(); }));
    const auto painted = [&](const std::string& text) {
        return std::any_of(platform.paints.begin(), platform.paints.end(),
                           [&](const tk::HeadlessPlatform::Paint& paint) { return paint.text == text; });
    };
    // The outcome is shown with the stopping text behind it, so the operator does not lose sight
    // of the stop. It is looked up in the paints because the line's end has replaced it since.
    EXPECT_TRUE(painted("pc1: updated, 02:00:00:00:0a:01. " + stopping));
    EXPECT_FALSE(painted("pc1 updating 66 %"));
    EXPECT_EQ(window->lbStatus.text(), "The line has stopped.");
    EXPECT_EQ(window->rows[0].lbState.text(), "done: turn power off; stopped");
    EXPECT_EQ(window->rows[0].lbState.color(), tk::clLime);
}

// A unit done, then taken away: its row waits again, the bar back at the start.
TEST_F(StationWindowTest, APlaceThatWaitsAgainShowsNoProgress)
{
    auto held = std::make_shared<HeldPlace>();
    // Released before the line starts, so the update reports half way and completes without
    // waiting.
    held->release();
    bench.held["pc1"] = held;
    fillIn();
    window->cbPlaces[1].setChecked(false);
    window->btStart.click();
    ASSERT_TRUE(pumpUntil([&] { return rowSays(0, "done: turn power off"); }));
    EXPECT_EQ(window->rows[0].pbProgress.position(), 100);

    // From now on probe finds nothing. The line's pauses are virtual, so the row is back to
    // waiting after little real time.
    held->present = false;
    ASSERT_TRUE(pumpUntil([&] { return rowSays(0, "waiting for a unit"); }));
    EXPECT_EQ(window->rows[0].pbProgress.position(), 0);
    EXPECT_EQ(window->rows[0].lbState.color(), tk::clBtnFace);
    EXPECT_EQ(window->rows[0].lbAddress.text(), "");
}

// Both questions the line asks have No, which changes nothing, as their default.
TEST_F(StationWindowTest, EnterAnswersEveryQuestionWithTheAnswerThatChangesNothing)
{
    auto held = startHeldUpdate();
    ASSERT_TRUE(pumpUntil([&] { return rowSays(0, "updating 50 %"); }));
    // No answer is queued in this test, so the questions get their default, and the line has to
    // run on unchanged.
    EXPECT_FALSE(application.requestClose(*window));
    // The first click asks nothing, the second does; with the close request before them that makes
    // two questions.
    window->btStop.click();
    window->btStop.click();
    ASSERT_EQ(platform.questions.size(), 2u);
    for (const auto& question : platform.questions)
        EXPECT_EQ(question.byDefault, tk::Answer::No) << question.text;
    EXPECT_TRUE(platform.questions[0].text.starts_with("Units are being updated."));
    EXPECT_TRUE(platform.questions[1].text.starts_with("Stop the running updates now?"));
    EXPECT_TRUE(window->lineRunning());
    EXPECT_FALSE(held->stoppedByLine);
}

// Closing while a unit is updated: the window stays until the update has finished,
// its status line says so, and Stop is the second Stop meanwhile.
TEST_F(StationWindowTest, ClosingSaysTheWindowClosesOnceTheUpdatesHaveFinished)
{
    auto held = startHeldUpdate();
    ASSERT_TRUE(pumpUntil([&] { return rowSays(0, "updating 50 %"); }));
    platform.questionAnswers = {true};
    EXPECT_FALSE(application.requestClose(*window));
    const std::string closing = "Stopping: no new unit is started; the window closes once the running updates have "
                                "finished. Stop again stops them after the block on its way.";
    EXPECT_EQ(window->lbStatus.text(), closing);
    EXPECT_TRUE(window->btStop.enabled());
    held->confirm({1, 80, 122, 66});
    ASSERT_TRUE(pumpUntil([&] { return rowSays(0, "updating 66 %"); }));
    EXPECT_EQ(window->lbStatus.text(), closing);

    // The close has taken the part of the first Stop, so this single click already puts the second
    // Stop's question.
    platform.questionAnswers = {true};
    window->btStop.click();
    // Read before messages are run: the click itself sets this text, ahead of the line's end.
    EXPECT_EQ(window->lbStatus.text(), "Stopping the running updates after the block on its way; then the window closes.");
    ASSERT_TRUE(pumpUntil([&] { return platform.mainWindowClosed; }));
    EXPECT_TRUE(held->stoppedByLine);
}

// A window left open past midnight: Start proposes the log of the day it starts on,
// by the computer's own date; a path the user typed stays as typed.
TEST_F(StationWindowTest, StartProposesTheLogOfTheDayItStartsOnByTheLocalDate)
{
    const char* zoneBefore = std::getenv("TZ");
    // Copied, because the setenv below may make the pointer from getenv invalid.
    const std::string zone = zoneBefore ? zoneBefore : "";
    // Ten hours ahead of UTC: 20:00 UTC on 2024-10-04 is 06:00 there on the 5th.
    ::setenv("TZ", "STATION-10", 1);
    ::tzset();
    now = std::chrono::system_clock::time_point{} + 20'000 * 24h + 20h;
    // No unit comes to pc1, so the line does nothing but start and stop.
    bench.visits["pc1"] = {};
    // fillIn is not used here: it would put in a log path, which then counts as typed and is kept.
    window->eFirmwareFile.setText(record::pathText(image_));
    window->cbPlaces[0].setChecked(true);
    // The window was made while now was still noon, so until Start its field names the 4th.
    ASSERT_EQ(window->eLogFile.text(), record::pathText(folder_.file("line-2024-10-04.csv")));
    window->btStart.click();
    // Kept as text and compared at the end, once the time zone has been put back.
    const std::string proposedAtStart = window->eLogFile.text();
    window->btStop.click();
    ASSERT_TRUE(pumpUntil([&] { return !window->lineRunning(); }));

    window->eLogFile.setText(record::pathText(logPath_));
    // In that zone it is now the 6th, so a new proposal would show; the typed path has to stay
    // instead.
    now += 24h;
    window->btStart.click();
    const std::string typed = window->eLogFile.text();
    window->btStop.click();
    ASSERT_TRUE(pumpUntil([&] { return !window->lineRunning(); }));
    // An empty TZ means UTC and an unset one the computer's own zone, so a variable that was not
    // set has to be unset again.
    if (zoneBefore)
        ::setenv("TZ", zone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();

    EXPECT_EQ(proposedAtStart, record::pathText(folder_.file("line-2024-10-05.csv")));
    // The file is there although no unit came: the line makes its log without waiting for a first
    // row.
    EXPECT_TRUE(std::filesystem::exists(folder_.file("line-2024-10-05.csv")));
    EXPECT_EQ(typed, record::pathText(logPath_));
}

}  // namespace
