// The production line's places in virtual time over scripted links: units come and
// go, each is updated once with exactly a single update's exchange, failures wait
// for a power cycle, and the operator's Stop and the batch end the line.

#include "station/LinePlace.h"
#include "support/BenchPlace.h"
#include "support/TestSupport.h"
#include "update/AdapterSession.h"
#include "update/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace station {

// For the states a test expects, in its failure's words.
void PrintTo(PlaceState state, std::ostream* out)
{
    static const char* const kNames[] = {"Waiting", "Updating", "Done", "Failed", "Skipped", "NoInterface"};
    *out << kNames[int(state)];
}

}  // namespace station

namespace {

using namespace std::chrono_literals;
using station::LinePlace;
using station::PlaceState;
using station::UnitOutcome;
using station::UnitResult;
using Commands = std::vector<std::string>;

// A probe is made of these three commands. expectProbesOnly() looks up each command by itself, so
// it accepts them in any order and also a probe that was cut short. The limit in
// AUnitIsNoticedWithinASecondOfAnswering counts probes of three commands and has to follow a
// change here.
const std::string kProbe[] = {".", "I1.", "AT+MCUFIRMWARE?\r\n"};

// What one update alone sends to an adapter with these options.
Commands updateAlone(const sim::SimOptions& options, const std::string& image)
{
    // A fresh session with the same scripted options gives the exchange the places are measured
    // against. What Update() returns is ignored, so this also serves for a unit whose update
    // fails: the list then ends where that exchange ended.
    ScriptedSession alone(options);
    alone.session.Update(image, "192.168.4.1");
    return alone.link.sentCommands();
}

// Places of a bench and the line's state, driven round by round in the order of
// their virtual times, so that every run is the same.
class Bench : public ::testing::Test, public station::LineObserver {
protected:
    // The image must be on disk before the first round, because the places' updates and
    // updateAlone() both read it by its path.
    Bench() { writeFile(image_, makeImage(60'000)); }

    BenchPlace& addPlace(std::vector<UnitVisit> visits, std::vector<BenchPlace::Down> downs = {},
                         std::vector<BenchPlace::Down> unplugged = {})
    {
        auto bench = std::make_unique<BenchPlace>(
            std::move(visits),
            [this](zenvar::AdapterLink& link, const station::Sighting&, zenvar::SessionObserver& observer) {
                station::OperationResult result = benchUpdate(dynamic_cast<ScriptedLink&>(link), observer, image_.string());
                result.hardwareAddress = updateLearns;
                return result;
            },
            std::move(downs), std::move(unplugged));
        const std::size_t index = places_.size();
        if (!ledger_)
            ledger_ = std::make_unique<station::LineLedger>(batch);
        places_.push_back(std::make_unique<LinePlace>(index, "pc" + std::to_string(index + 1), bench->access, rules,
                                                      *ledger_, *this, [this](const UnitResult& unit) { units.push_back(unit); }));
        benches_.push_back(std::move(bench));
        return *benches_.back();
    }

    // Rounds until every place's time has reached end or the line has stopped.
    void runUntil(std::chrono::milliseconds end)
    {
        // A place drops out for good once its round() returns false. One that has reached end is
        // merely passed over.
        std::vector<bool> running(places_.size(), true);
        // A place whose rounds take no time would never get there.
        for (int rounds = 0;; ++rounds) {
            if (rounds == 100'000) {
                ADD_FAILURE() << "the places' time stands still";
                return;
            }
            // places_.size() stands for "none found yet". The place with the earliest time goes
            // next, and on equal times the lower index wins, since a later one must be strictly
            // earlier to replace it. With times of 3 s, 2 s and 2 s the second place runs.
            std::size_t next = places_.size();
            for (std::size_t place = 0; place < places_.size(); ++place) {
                if (running[place] && benches_[place]->link.now() < end &&
                    (next == places_.size() || benches_[place]->link.now() < benches_[next]->link.now()))
                    next = place;
            }
            if (next == places_.size())
                return;
            // The time is compared with end before a round, not during it. A round that starts an
            // update carries it through, so a place's time may pass end, and no other place runs
            // in between.
            running[next] = places_[next]->round();
        }
    }

    // Called from within a place's round, on the test's own thread, so nothing here needs a lock.
    void placeChanged(std::size_t place, const station::PlaceStatus& status) override
    {
        // Progress reports with blocks already sent are left out. A whole update thus appears in
        // states as a single Updating, and the tests can compare exact sequences.
        if (status.state != PlaceState::Updating || status.progress.blocksSent == 0)
            states[place].push_back(status.state);
        if (status.state == PlaceState::Failed)
            failedReason = status.reason;
        // This fires in the middle of a running update, which is the moment the Stop tests need.
        // Zero turns it off; a test that sets stopAtBlock must set onStop too, as calling an empty
        // std::function throws.
        if (stopAtBlock > 0 && status.progress.blocksSent == stopAtBlock && status.state == PlaceState::Updating)
            onStop();
    }

    // Each unit's commands, checked to be probes, then the update alone, then probes.
    void expectProbesUpdateProbes(const BenchPlace& bench, std::size_t visit, const Commands& update)
    {
        // The ASSERTs below leave this helper alone, not the test that called it, so the test's
        // later checks still run.
        const Commands& sent = bench.received[visit];
        // The command that enters the update mode is the anchor, because it is not among the
        // probe's commands. A second one would mean that the unit was updated twice in this visit.
        const auto mode = std::find(sent.begin(), sent.end(), "AT+MCUFIRMWARE=\r\n");
        ASSERT_NE(mode, sent.end()) << "no update for visit " << visit;
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "AT+MCUFIRMWARE=\r\n"), 1) << "visit " << visit;
        const auto updateMode = std::find(update.begin(), update.end(), "AT+MCUFIRMWARE=\r\n");
        // Steps back by as many commands as the lone update sends before its mode command. If that
        // one stands at index 3 of update and at index 9 of sent, the update must have begun at
        // index 6, and everything before that must be probes.
        const auto start = mode - (updateMode - update.begin());
        // Both ends must lie within sent before a range is built from them.
        ASSERT_GE(start - sent.begin(), 0);
        ASSERT_GE(sent.end() - start, std::ptrdiff_t(update.size()));
        EXPECT_EQ(Commands(start, start + std::ptrdiff_t(update.size())), update) << "visit " << visit;
        expectProbesOnly(Commands(sent.begin(), start), "before the update");
        expectProbesOnly(Commands(start + std::ptrdiff_t(update.size()), sent.end()), "after the update");
        EXPECT_GT(start - sent.begin(), 0) << "the unit was updated without being probed first";
    }

    // An empty list passes, so this also holds for a unit that was not even probed.
    static void expectProbesOnly(const Commands& sent, const std::string& when)
    {
        for (const std::string& command : sent)
            EXPECT_TRUE(std::find(std::begin(kProbe), std::end(kProbe), command) != std::end(kProbe))
                << when << ": " << command;
    }

    // In the order in which the units ended, across all places.
    std::vector<UnitOutcome> outcomes() const
    {
        std::vector<UnitOutcome> result;
        for (const UnitResult& unit : units)
            result.push_back(unit.outcome);
        return result;
    }

    // Members are initialized in the order of their declaration: dir_ must stay ahead of image_,
    // whose path is made from it.
    TempDir dir_;
    const std::filesystem::path image_ = dir_.file("FW.ZNVF");
    station::LineRules rules;
    std::string updateLearns;  // the hardware address the update's own detection finds
    std::optional<int> batch;  // set before the first place
    // May be called only after the first addPlace(), which creates the ledger.
    station::LineLedger& ledger() { return *ledger_; }
    std::vector<UnitResult> units;
    std::map<std::size_t, std::vector<PlaceState>> states;
    std::string failedReason;
    int stopAtBlock = 0;
    std::function<void()> onStop;

private:
    // benches_[i] is the bench of places_[i]; runUntil() reads the time from the one and runs the
    // round of the other.
    std::vector<std::unique_ptr<BenchPlace>> benches_;
    std::vector<std::unique_ptr<LinePlace>> places_;
    std::unique_ptr<station::LineLedger> ledger_;
};

// The version is given as the simulated adapter holds it; detection shows it in another form, so
// "2000" is found as "20.00.FE".
sim::SimOptions firmware(const std::string& version = "1000")
{
    sim::SimOptions options;
    options.version = version;
    return options;
}

sim::SimOptions bootloader()
{
    sim::SimOptions options;
    options.bootloaderState = true;
    return options;
}

TEST_F(Bench, EveryUnitOfTwoPlacesIsUpdatedOnceWithTheSingleUpdatesExchange)
{
    BenchPlace& first = addPlace({{2s, 40s, "02:00:00:00:01:01", bootloader()},
                                  {45s, 80s, "02:00:00:00:01:02", firmware()}});
    // This unit answers at 1 s and the first place's at 2 s, so its result is the first in units
    // although its place was added second.
    BenchPlace& second = addPlace({{1s, 50s, "02:00:00:00:02:01", firmware()}});
    runUntil(90s);

    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(outcomes(), std::vector<UnitOutcome>(3, UnitOutcome::Updated));
    // Each visit is compared with an update under its own options, as a unit in its boot loader
    // need not get the same exchange as one running its firmware.
    expectProbesUpdateProbes(first, 0, updateAlone(bootloader(), image_.string()));
    expectProbesUpdateProbes(first, 1, updateAlone(firmware(), image_.string()));
    expectProbesUpdateProbes(second, 0, updateAlone(firmware(), image_.string()));
    expectProbesOnly(first.unanswered, "with no unit");
    expectProbesOnly(second.unanswered, "with no unit");
    EXPECT_EQ(states[0], (std::vector<PlaceState>{PlaceState::Updating, PlaceState::Done, PlaceState::Waiting,
                                                  PlaceState::Updating, PlaceState::Done, PlaceState::Waiting}));
    EXPECT_EQ(units[0].found.hardwareAddress, "02:00:00:00:02:01");  // the second place's unit came first
    EXPECT_EQ(ledger().totals(0ms).updated, 3);
}

TEST_F(Bench, AUnitIsNoticedWithinASecondOfAnswering)
{
    BenchPlace& place = addPlace({{10'000ms, 40s, "02:00:00:00:01:01", firmware()}});
    runUntil(40s);
    ASSERT_EQ(units.size(), 1u);
    const Commands& sent = place.received[0];
    const auto mode = std::find(sent.begin(), sent.end(), "AT+MCUFIRMWARE=\r\n");
    // At most one probe went unanswered by the unit before its update began.
    EXPECT_LE(mode - sent.begin(), 2 * 3 + 3) << "probes before the update";
    // Before, each probe sent detection's first command alone, about once a second.
    const Commands& unanswered = place.unanswered;
    EXPECT_EQ(std::count(unanswered.begin(), unanswered.end(), "."), std::ptrdiff_t(unanswered.size()));
    EXPECT_GE(place.unanswered.size(), 8u);
}

// A unit whose replies take as long as this, up to what detection waits for, on an
// adapter that answers one command at a time.
class SlowUnit : public Bench, public ::testing::WithParamInterface<std::chrono::milliseconds> {};

TEST_P(SlowUnit, IsUpdatedOnceAndItsPlaceNeverFlipsWhileItAnswers)
{
    sim::SimOptions slow = firmware();
    slow.replyDelay = GetParam();
    BenchPlace& place = addPlace({{1s, 150s, "02:00:00:00:01:01", slow}});
    runUntil(160s);
    ASSERT_EQ(outcomes(), std::vector<UnitOutcome>{UnitOutcome::Updated});
    expectProbesUpdateProbes(place, 0, updateAlone(slow, image_.string()));
    EXPECT_EQ(states[0], (std::vector<PlaceState>{PlaceState::Updating, PlaceState::Done, PlaceState::Waiting}));
}

INSTANTIATE_TEST_SUITE_P(Replies, SlowUnit, ::testing::Values(110ms, 200ms, 300ms, 900ms),
                         [](const auto& delay) { return std::to_string(delay.param.count()) + "ms"; });

TEST_F(Bench, AFailedUnitWaitsForItsPowerCycleAndIsThenUpdated)
{
    sim::SimOptions faulty = firmware();
    faulty.wrongChecksumAtBlock = 3;
    BenchPlace& place = addPlace({{1s, 20s, "02:00:00:00:01:01", faulty}, {23s, 50s, "02:00:00:00:01:01", firmware()}});
    runUntil(60s);

    EXPECT_EQ(outcomes(), (std::vector<UnitOutcome>{UnitOutcome::Failed, UnitOutcome::Updated}));
    EXPECT_EQ(units[0].update.outcome, station::Outcome::TransferFailed);
    EXPECT_EQ(failedReason, "checksum error");
    EXPECT_EQ(states[0], (std::vector<PlaceState>{PlaceState::Updating, PlaceState::Failed, PlaceState::Waiting,
                                                  PlaceState::Updating, PlaceState::Done, PlaceState::Waiting}));
    // While it stood there failed, only probes reached it.
    expectProbesUpdateProbes(place, 0, updateAlone(faulty, image_.string()));
    expectProbesUpdateProbes(place, 1, updateAlone(firmware(), image_.string()));
}

TEST_F(Bench, AnUpdatedUnitIsNeitherUpdatedNorLoggedAgainAtAnyPlace)
{
    // Powered on again at its place, then moved to the other one.
    BenchPlace& first = addPlace({{1s, 20s, "02:00:00:00:01:01", firmware()}, {25s, 35s, "02:00:00:00:01:01", firmware()}});
    // The second place has not seen this unit before. It can know it only by its address in the
    // ledger both places share, hence Done with no Updating before it.
    BenchPlace& second = addPlace({{40s, 50s, "02:00:00:00:01:01", firmware()}});
    runUntil(60s);

    ASSERT_EQ(units.size(), 1u);
    expectProbesOnly(first.received[1], "powered on again");
    expectProbesOnly(second.received[0], "at another place");
    EXPECT_EQ(states[1], (std::vector<PlaceState>{PlaceState::Done, PlaceState::Waiting}));
}

TEST_F(Bench, AUnitThatRunsTheVersionToSkipIsLoggedAsSkipped)
{
    // Written in the form detection reports, not as the "2000" given to the adapter below.
    rules.skipVersion = "20.00.FE";
    BenchPlace& place = addPlace({{1s, 10s, "02:00:00:00:01:01", firmware("2000")},
                                  {12s, 40s, "02:00:00:00:01:02", firmware("1000")}});
    runUntil(45s);

    EXPECT_EQ(outcomes(), (std::vector<UnitOutcome>{UnitOutcome::Skipped, UnitOutcome::Updated}));
    EXPECT_EQ(units[0].found.version, "20.00.FE");
    EXPECT_EQ(units[0].found.hardwareAddress, "02:00:00:00:01:01");
    expectProbesOnly(place.received[0], "the current unit");
    // A skipped unit yields a result like any other but is counted apart from the updated ones.
    EXPECT_EQ(ledger().totals(0ms).skipped, 1);
}

TEST_F(Bench, AUnitInItsBootLoaderIsUpdatedWhateverItsDetectionText)
{
    // The boot loader tells no version: its text is never one to skip.
    rules.skipVersion = zenvar::kReadyForUpdating;
    addPlace({{1s, 40s, "02:00:00:00:01:01", bootloader()}});
    // A comparison of the texts alone would skip this unit, so Updated shows that its state is
    // considered as well.
    runUntil(45s);
    EXPECT_EQ(outcomes(), std::vector<UnitOutcome>{UnitOutcome::Updated});
}

TEST_F(Bench, AUnitWhoseAddressOnlyItsUpdateLearnedIsNotUpdatedAgain)
{
    // The neighbour table had no entry when the probes asked; the update's detection found one.
    updateLearns = "02:00:00:00:01:01";
    // The probes find an empty address here, and the ledger grants such a unit each time it is
    // asked. The states show that the place starts no second update while the unit stands there
    // until 40 s.
    addPlace({{1s, 40s, "", firmware()}});
    runUntil(45s);
    EXPECT_EQ(outcomes(), std::vector<UnitOutcome>{UnitOutcome::Updated});
    EXPECT_EQ(states[0], (std::vector<PlaceState>{PlaceState::Updating, PlaceState::Done, PlaceState::Waiting}));
}

TEST_F(Bench, AUnitKnownByTheAddressItsUpdateLearnedIsNotUpdatedWhenItAnswersWithIt)
{
    // The probes found no neighbour entry, the update's detection found one; powered
    // off and on again, the unit answers the probe with that address.
    updateLearns = "02:00:00:00:01:01";
    BenchPlace& place = addPlace({{1s, 20s, "", firmware()}, {25s, 40s, "02:00:00:00:01:01", firmware()}});
    runUntil(45s);
    EXPECT_EQ(outcomes(), std::vector<UnitOutcome>{UnitOutcome::Updated});
    expectProbesOnly(place.received[1], "powered on again");
    EXPECT_EQ(states[0], (std::vector<PlaceState>{PlaceState::Updating, PlaceState::Done, PlaceState::Waiting,
                                                  PlaceState::Done, PlaceState::Waiting}));
}

TEST_F(Bench, ASkippedUnitIsLoggedOnceHoweverOftenItIsPoweredOnAndWherever)
{
    rules.skipVersion = "20.00.FE";
    const std::string unit = "02:00:00:00:01:01";
    addPlace({{1s, 5s, unit, firmware("2000")}, {8s, 12s, unit, firmware("2000")}, {15s, 20s, unit, firmware("2000")}});
    addPlace({{25s, 30s, unit, firmware("2000")}});
    runUntil(35s);
    EXPECT_EQ(outcomes(), std::vector<UnitOutcome>{UnitOutcome::Skipped});
    EXPECT_EQ(ledger().totals(0ms).skipped, 1);
    EXPECT_EQ(states[0], (std::vector<PlaceState>{PlaceState::Skipped, PlaceState::Waiting, PlaceState::Skipped,
                                                  PlaceState::Waiting, PlaceState::Skipped, PlaceState::Waiting}));
    EXPECT_EQ(states[1], (std::vector<PlaceState>{PlaceState::Skipped, PlaceState::Waiting}));
}

TEST_F(Bench, APlaceWithoutItsInterfaceSaysSoAndComesBackWithIt)
{
    // The dongle is pulled out while the place shows its unit done, and again while it
    // waits; the unit updated before it went is not updated again.
    const std::string unit = "02:00:00:00:01:01";
    BenchPlace& place =
        addPlace({{1s, 10s, unit, firmware()}, {20s, 40s, unit, firmware()}}, {}, {{5s, 8s}, {12s, 15s}});
    runUntil(45s);
    EXPECT_EQ(outcomes(), std::vector<UnitOutcome>{UnitOutcome::Updated});
    EXPECT_EQ(states[0], (std::vector<PlaceState>{PlaceState::Updating, PlaceState::Done, PlaceState::NoInterface,
                                                  PlaceState::Done, PlaceState::Waiting, PlaceState::NoInterface,
                                                  PlaceState::Waiting, PlaceState::Done, PlaceState::Waiting}));
    expectProbesOnly(place.received[1], "powered on again");
    // Without its interface, the place tries at the usual pace and sends nothing.
    const auto tries = std::count(place.link.events.begin(), place.link.events.end(), "open: no interface");
    EXPECT_GT(tries, 0);
    EXPECT_LE(tries, (3 + 3) * 1000 / LinePlace::kRoundTime.count() + 2);
}

TEST_F(Bench, APlaceWhoseInterfaceIsBackSaysSoThoughItsUnitMustWait)
{
    // The batch is taken by an update at another place, which goes on all the while,
    // when the interface comes back and the unit answers.
    batch = 1;
    addPlace({{1s, 40s, "02:00:00:00:01:01", firmware()}}, {}, {{0s, 2500ms}});
    ASSERT_TRUE(ledger().reserve("02:00:00:00:02:01"));
    runUntil(10s);
    EXPECT_TRUE(units.empty());
    EXPECT_EQ(states[0], (std::vector<PlaceState>{PlaceState::NoInterface, PlaceState::Waiting}));
}

TEST_F(Bench, AFailureForWantOfItsInterfaceStaysInViewUntilAUnitAnswersAgain)
{
    // A second into each update the dongle is pulled out, and plugged in again after
    // three seconds. At the first place the half-flashed unit stands there all along;
    // at the second it is taken away meanwhile, and the next unit comes much later.
    sim::SimOptions slow = firmware();
    slow.replyDelay = 40ms;
    addPlace({{1s, 40s, "02:00:00:00:01:01", slow}}, {}, {{3s, 6s}});
    addPlace({{1s, 4s, "02:00:00:00:02:01", slow}, {15s, 40s, "02:00:00:00:02:02", slow}}, {}, {{3s, 6s}});
    runUntil(45s);
    EXPECT_EQ(outcomes(), (std::vector<UnitOutcome>{UnitOutcome::Failed, UnitOutcome::Failed, UnitOutcome::Updated,
                                                    UnitOutcome::Updated}));
    for (std::size_t place : {0u, 1u}) {
        EXPECT_EQ(states[place], (std::vector<PlaceState>{PlaceState::Updating, PlaceState::Failed,
                                                          PlaceState::Updating, PlaceState::Done, PlaceState::Waiting}))
            << "place " << place + 1;
    }
}

TEST_F(Bench, ALinkThatCannotOpenIsWaitingAndIsProbedAtTheUsualPace)
{
    // The interface is down from the start, and again between two units.
    BenchPlace& place = addPlace({{5s, 20s, "02:00:00:00:01:01", firmware()}, {35s, 50s, "02:00:00:00:01:02", firmware()}},
                                 {{0s, 8s}, {21s, 34s}});
    runUntil(60s);
    EXPECT_EQ(outcomes(), (std::vector<UnitOutcome>{UnitOutcome::Updated, UnitOutcome::Updated}));
    const auto failedOpens = std::count(place.link.events.begin(), place.link.events.end(), "open fails");
    EXPECT_GT(failedOpens, 0);
    // The interface is down for 8 s and 13 s, 21,000 ms in all, with one attempt a round and one
    // more allowed for each of the two periods. Rounds of 500 ms, for example, would allow 42 + 2
    // = 44 failures.
    EXPECT_LE(failedOpens, (8 + 13) * 1000 / LinePlace::kRoundTime.count() + 2);
}

TEST_F(Bench, ANewUnitInPlaceOfADoneOneIsUpdatedWithoutAGap)
{
    // The next unit answers at once, before the place has seen the first one go.
    BenchPlace& place = addPlace({{1s, 15s, "02:00:00:00:01:01", firmware()}, {15s, 40s, "02:00:00:00:01:02", bootloader()}});
    runUntil(45s);
    EXPECT_EQ(outcomes(), (std::vector<UnitOutcome>{UnitOutcome::Updated, UnitOutcome::Updated}));
    expectProbesUpdateProbes(place, 1, updateAlone(bootloader(), image_.string()));
}

TEST_F(Bench, TheBatchEndsTheLineAndNeverGrowsPastItsSize)
{
    // Must come before the first addPlace(), which hands it to the ledger.
    batch = 2;
    addPlace({{1s, 60s, "02:00:00:00:01:01", firmware()}});
    addPlace({{1s, 60s, "02:00:00:00:02:01", firmware()}});
    // All three units answer from 1 s on. On equal times runUntil() takes the lower index, so this
    // place comes last and finds the batch full.
    BenchPlace& third = addPlace({{1s, 60s, "02:00:00:00:03:01", firmware()}});
    runUntil(60s);
    EXPECT_EQ(ledger().totals(0ms).updated, 2);
    EXPECT_TRUE(ledger().finishing());
    EXPECT_EQ(std::count(third.received[0].begin(), third.received[0].end(), "AT+MCUFIRMWARE=\r\n"), 0);
}

TEST_F(Bench, StopLetsTheRunningUpdateFinishAndStartsNoOther)
{
    stopAtBlock = 5;
    // ledger() is looked up when the block is reached, so this may be set before the ledger
    // exists.
    onStop = [this] { ledger().finish(); };
    BenchPlace& first = addPlace({{1s, 60s, "02:00:00:00:01:01", firmware()}});
    BenchPlace& second = addPlace({{20s, 60s, "02:00:00:00:02:01", firmware()}});
    runUntil(60s);
    EXPECT_EQ(outcomes(), std::vector<UnitOutcome>{UnitOutcome::Updated});
    expectProbesUpdateProbes(first, 0, updateAlone(firmware(), image_.string()));
    // This unit appears at 20 s, after the Stop. The check holds whether its place still probes or
    // has already ended.
    expectProbesOnly(second.received[0], "after Stop");
}

TEST_F(Bench, ASecondStopAbortsTheRunningUpdateAfterItsConfirmedBlock)
{
    stopAtBlock = 5;
    onStop = [this] { ledger().abort(); };
    BenchPlace& place = addPlace({{1s, 60s, "02:00:00:00:01:01", firmware()}});
    runUntil(60s);
    ASSERT_EQ(outcomes(), std::vector<UnitOutcome>{UnitOutcome::Failed});
    EXPECT_EQ(units[0].update.status, 130);
    const Commands& sent = place.received[0];
    // The fifth block is the last: the abort arrives while it is being reported, and no sixth
    // follows.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kDataCommand), 5);
    // "Q" as the very last command also shows that the place did not go on probing after the
    // abort.
    EXPECT_EQ(sent.back(), "Q");
}

}  // namespace
