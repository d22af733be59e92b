// The line's events on their way to the window's thread: a place's progress never
// piles up there, the newest status is what is shown, and outcomes, news and the
// end all arrive.

#include "stationwindow/LineToWindow.h"
#include "toolkit/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Feeds one observer from two threads at once, as a line's places would, and checks what reaches
// the window's thread. The view behind the observer appends each call to a vector of Shown, and
// its callbacks run inside processMessages, so the test can first count the messages that wait,
// then run them, then compare the vectors. Outcomes and news are compared one by one, progress by
// the last value of each place.
struct Shown {
    std::vector<std::pair<std::size_t, int>> places;  // place, percent
    std::vector<std::string> units;
    std::vector<std::string> logFailures;
    std::vector<std::string> logNews;  // "made again", "3 waiting"
    std::vector<std::string> recordsNotKept;
    std::vector<int> ends;  // their statuses
};

// The callbacks keep a reference to shown, not a copy, so it has to outlive the observer that is
// given this view; the test declares it before the observer, which is therefore destroyed first.
stationwindow::LineView viewInto(Shown& shown)
{
    stationwindow::LineView view;
    view.placeChanged = [&shown](std::size_t place, const station::PlaceStatus& status) {
        shown.places.emplace_back(place, status.progress.percent);
    };
    view.unitEnded = [&shown](const station::UnitResult& unit, const station::LineTotals&) {
        shown.units.push_back(unit.interfaceName);
    };
    view.logFailed = [&shown](const std::string& reason) { shown.logFailures.push_back(reason); };
    // Both kinds of log news go into one vector, so their order among each other is checked too.
    view.logMadeAgain = [&shown] { shown.logNews.push_back("made again"); };
    view.rowsWaiting = [&shown](int rows) { shown.logNews.push_back(std::to_string(rows) + " waiting"); };
    view.recordNotKept = [&shown](const std::string& reason) { shown.recordsNotKept.push_back(reason); };
    view.lineEnded = [&shown](const station::LineEnd& end) { shown.ends.push_back(int(end.status())); };
    return view;
}

station::PlaceStatus updating(int percent)
{
    station::PlaceStatus status;
    status.state = station::PlaceState::Updating;
    status.progress.percent = percent;
    return status;
}

TEST(LineToWindow, ThePlacesProgressWaitsAsOneNewestStatusEachAndOutcomesAllArrive)
{
    tk::HeadlessPlatform platform;
    tk::Application application(platform, "test");
    Shown shown;
    stationwindow::LineToWindow observer(application, 2, viewInto(shown));

    std::vector<std::thread> places;
    for (std::size_t place = 0; place < 2; ++place) {
        places.emplace_back([&observer, place] {
            // 101 changes for each place, 202 in all, while nobody runs messages: they leave one
            // waiting message per place, which shows the last status, 100 %.
            for (int percent = 0; percent <= 100; ++percent)
                observer.placeChanged(place, updating(percent));
            station::UnitResult unit;
            unit.interfaceName = "pc" + std::to_string(place + 1);
            observer.unitEnded(unit, {});
        });
    }
    // Joining first makes the count below exact: both threads have posted all they will.
    for (std::thread& place : places)
        place.join();
    // From here six calls, two of them rowsWaiting, add one message each; with two for progress
    // and two for outcomes that makes the 10 expected below.
    observer.logFailed("line.csv: No space left on device");
    observer.logMadeAgain();
    observer.rowsWaiting(3);
    observer.rowsWaiting(0);
    observer.recordNotKept("cannot keep a record of this operation: no space left");
    station::LineEnd aborted;
    aborted.aborted = true;
    observer.lineEnded(aborted);

    // Two places' progress, two outcomes, the log's and the records' news and the end: each of these.
    EXPECT_EQ(platform.postedWaiting(), 10u);
    platform.processMessages();
    EXPECT_EQ(platform.postedWaiting(), 0u);
    // Either thread may have posted first, so places and units are sorted before the comparison.
    // The log's news comes from one thread and is compared in the order it was sent.
    std::sort(shown.places.begin(), shown.places.end());
    EXPECT_EQ(shown.places, (std::vector<std::pair<std::size_t, int>>{{0, 100}, {1, 100}}));
    std::sort(shown.units.begin(), shown.units.end());
    EXPECT_EQ(shown.units, (std::vector<std::string>{"pc1", "pc2"}));
    EXPECT_EQ(shown.logFailures, std::vector<std::string>{"line.csv: No space left on device"});
    EXPECT_EQ(shown.logNews, (std::vector<std::string>{"made again", "3 waiting", "0 waiting"}));
    EXPECT_EQ(shown.recordsNotKept, std::vector<std::string>{"cannot keep a record of this operation: no space left"});
    // An aborted end reports status 130.
    EXPECT_EQ(shown.ends, std::vector<int>{130});

    // Once shown, the next change is posted again.
    observer.placeChanged(1, updating(7));
    platform.processMessages();
    EXPECT_EQ(shown.places.back(), (std::pair<std::size_t, int>{1, 7}));
}

}  // namespace
