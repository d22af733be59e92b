// What the line shows of itself: each unit's JSON line with every member a single
// update has, the live table, which stays whole when a note goes out above it, and
// what the production log could not do, which is said even when quiet.

#include "LineDisplay.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace std::chrono_literals;
using station::UnitOutcome;

// Walks the object in insertion order, which ordered_json keeps, so comparing the result with a
// list checks the order of the members as well as their presence.
std::vector<std::string> memberNames(const nlohmann::ordered_json& object)
{
    std::vector<std::string> names;
    for (const auto& [name, value] : object.items())
        names.push_back(name);
    return names;
}

// Builds a finished unit by hand, with no adapter behind it. The probe's findings are filled in
// for every outcome, the update's only when one ran, so a skipped unit keeps a default update.
station::UnitResult unitAt(const std::string& interfaceName, UnitOutcome outcome, bool bootloader)
{
    station::UnitResult unit;
    unit.interfaceName = interfaceName;
    unit.outcome = outcome;
    // A unit in its bootloader has an empty version here, which is why its JSON is expected to
    // have no version member.
    unit.found = {true, bootloader, bootloader ? "" : "10.00.FE", "02:00:00:00:01:0a"};
    unit.hardwareAddress = "02:00:00:00:01:0a";
    // Whole days plus nine hours on the system clock give 09:00 UTC, which the JSON must show as
    // 2026-12-15T09:00:00.000Z.
    unit.startedAt = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + 9h;
    unit.seconds = 12.5;
    if (outcome != UnitOutcome::Skipped) {
        unit.update.operation = station::Operation::Update;
        // Status and outcome are chosen by the same condition so that they agree: Updated gives
        // success and Completed, and Failed gives the transfer failure in both.
        unit.update.status = outcome == UnitOutcome::Updated ? station::kSuccess : station::kTransferFailed;
        unit.update.outcome = outcome == UnitOutcome::Updated ? station::Outcome::Completed : station::Outcome::TransferFailed;
        // What answered the update's own detection later: the unit is the one that answered the probe.
        unit.update.hardwareAddress = "02:00:00:00:01:0b";
        // The numbers are the same for an updated and a failed unit, since the test looks at which
        // members exist and not at the values of these two.
        unit.update.report.blocksConfirmed = 3;
        unit.update.report.blocks = 122;
        unit.update.recordPath = "/records/r.txt";
    }
    return unit;
}

TEST(LineDisplay, EveryUnitsJsonHasTheMembersOfASingleUpdateAndWhereItStood)
{
    const std::vector<std::string> updated{"operation", "outcome", "exitStatus", "message", "host", "interface",
                                           "hardwareAddress", "startedAt", "state", "version", "blocksSent",
                                           "blocks", "durationMs", "record"};
    // Each variant is the full list less what that unit cannot tell. The erased name must be in
    // the list, because erasing at end() is undefined.
    std::vector<std::string> bootloader = updated;
    bootloader.erase(std::find(bootloader.begin(), bootloader.end(), "version"));
    // A skipped unit sent nothing, so both block counts go. The record member stays expected
    // although unitAt sets no record path for it.
    std::vector<std::string> skipped = updated;
    skipped.erase(std::find(skipped.begin(), skipped.end(), "blocksSent"));
    skipped.erase(std::find(skipped.begin(), skipped.end(), "blocks"));
    const struct {
        station::UnitResult unit;
        std::vector<std::string> members;
        std::string outcome;
        // The probe's address, ending in 0a, is expected in every case. The update's own ends in
        // 0b, so taking the address from the wrong place fails here.
        std::string hardwareAddress;
    } cases[] = {
        {unitAt("pc1", UnitOutcome::Updated, false), updated, "completed", "02:00:00:00:01:0a"},
        {unitAt("pc1", UnitOutcome::Failed, true), bootloader, "transfer-failed", "02:00:00:00:01:0a"},
        {unitAt("pc1", UnitOutcome::Skipped, false), skipped, "skipped", "02:00:00:00:01:0a"},
    };
    const flash::RunRequest run;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.outcome);
        const nlohmann::ordered_json json = flash::unitJson(each.unit, run);
        EXPECT_EQ(memberNames(json), each.members);
        EXPECT_EQ(json["outcome"], each.outcome);
        EXPECT_EQ(json["interface"], "pc1");
        EXPECT_EQ(json["hardwareAddress"], each.hardwareAddress);
        EXPECT_EQ(json["startedAt"], "2026-12-15T09:00:00.000Z");
        // 12.5 seconds become 12500 whole milliseconds.
        EXPECT_EQ(json["durationMs"], 12500);
    }
}

// Checks the exact bytes of three successive drawings, since the cursor movements decide whether
// rows are overwritten or left behind.
TEST(LineDisplay, TheTableIsDrawnWholeAgainBelowANoteOfTheLog)
{
    const flash::RunRequest run;
    flash::LineRequest line;
    line.logPath = "line.csv";
    std::ostringstream out, messages;
    // The last flag, set here and clear in the tests of plain lines, makes the display redraw a
    // table in place.
    const flash::Output output{out, messages, {false, false, true}};
    const std::vector<std::string> names{"pc1", "pc2"};
    flash::LineDisplay display(run, line, output, names);
    flash::LineBoard::News news;
    // The news is made without a board, so it must be given one place for each name.
    news.places.resize(2);
    // Each row returns to the line's start, clears it and ends with a line feed. Two places and
    // the totals make three rows, and the cursor rests on the line below them.
    const std::string table = "\r\x1b[2K" + flash::placeRow("pc1", news.places[0], 3) + "\n\r\x1b[2K" +
                              flash::placeRow("pc2", news.places[1], 3) + "\n\r\x1b[2K" +
                              flash::totalsText(news.totals, "line.csv") + "\n";

    // The first drawing has no table above it, so no movement up is expected.
    display.show(news, 0ms);
    EXPECT_EQ(messages.str(), table);
    messages.str("");
    // The note adds a fourth line: it takes the old first row's line, and the table is drawn one
    // line lower than before.
    news.logFailures = {"line.csv: No space left on device"};
    display.show(news, 0ms);
    // Up over the old table, the note in its first line, then the table below it.
    EXPECT_EQ(messages.str(), "\x1b[3A\r\x1b[2Kzenvar-flash: the production log cannot take a row: line.csv: No space "
                              "left on device\n" + table);
    messages.str("");
    // This news object is used again, so the failure is taken out or the note would be asked for a
    // second time.
    news.logFailures.clear();
    // The cursor again goes up three lines, the height of the table alone. Counting the note too
    // would make four and draw the first row over it.
    display.show(news, 0ms);
    EXPECT_EQ(messages.str(), "\x1b[3A" + table) << "the note is overwritten";
}

TEST(LineDisplay, WhatTheLogCouldNotDoIsSaidEvenQuietAndTheRowsThatWaitWhenNot)
{
    const std::string failure = "zenvar-flash: the production log cannot take a row: line.csv: not a regular file\n";
    const std::string madeAgain = "zenvar-flash: the production log line.csv was gone; it is made again, with its header\n";
    // Quiet drops the change of state, the waiting rows and the news that the log is free, but
    // keeps the failure and the log made again.
    const struct {
        bool quiet;
        std::string shown;
        std::string whenFree;
    } cases[] = {
        {false, failure + madeAgain + "log in use by another program: 3 rows waiting\n",
         "log free again: the rows that waited are in it\n"},
        {true, failure + madeAgain, ""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.quiet ? "quiet" : "plain lines");
        const flash::RunRequest run;
        flash::LineRequest line;
        line.logPath = "line.csv";
        std::ostringstream out, messages;
        const flash::Output output{out, messages, {false, each.quiet, false}};
        const std::vector<std::string> names{"pc1"};
        flash::LineBoard board(names);
        flash::LineDisplay display(run, line, output, names);
        // No hardware address is set, so the plain line is "pc1: updating" with no address
        // between.
        station::PlaceStatus updating;
        updating.state = station::PlaceState::Updating;
        board.placeChanged(0, updating);
        board.logFailed("line.csv: not a regular file");
        board.logMadeAgain();
        board.rowsWaiting(3);
        display.show(board.take(0ms), 0ms);
        EXPECT_EQ(messages.str(), (each.quiet ? "" : "pc1: updating\n") + each.shown);
        messages.str("");
        // Going from 3 waiting rows to 0 is what brings the message that the log is free. The
        // failure told at the first look must not come back at this one.
        board.rowsWaiting(0);
        display.show(board.take(0ms), 0ms);
        EXPECT_EQ(messages.str(), each.whenFree);
    }
}

// However many units' records cannot be kept, the program says so once, even quiet.
TEST(LineDisplay, RecordsThatCannotBeKeptAreSaidOnceEvenQuiet)
{
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "plain lines");
        const flash::RunRequest run;
        const flash::LineRequest line;
        std::ostringstream out, messages;
        const flash::Output output{out, messages, {false, quiet, false}};
        const std::vector<std::string> names{"pc1", "pc2"};
        flash::LineBoard board(names);
        flash::LineDisplay display(run, line, output, names);
        // Two failures come before the first look and a third after it. Only the one about /x may
        // appear, so the warning must be remembered from one look to the next.
        board.recordNotKept("cannot keep a record of this operation: cannot make /x: Not a directory");
        board.recordNotKept("cannot keep a record of this operation: cannot make /y: Not a directory");
        display.show(board.take(0ms), 0ms);
        board.recordNotKept("cannot keep a record of this operation: cannot make /z: Not a directory");
        display.show(board.take(0ms), 0ms);
        EXPECT_EQ(messages.str(),
                  "zenvar-flash: warning: cannot keep a record of this operation: cannot make /x: Not a directory\n");
    }
}

// Counts of zero leave their parts out of the text, and a single waiting row is written "1 row",
// where three are "3 rows".
TEST(LineDisplay, TheTotalsRowTellsTheRowsNotLoggedAndThoseThatWait)
{
    station::LineTotals totals;
    totals.updated = 4;
    EXPECT_EQ(flash::totalsText(totals, "line.csv"), "updated 4, failed 0, skipped 0, 0.0 units/h, log: line.csv");
    totals.notLogged = 1;
    totals.rowsWaiting = 1;
    EXPECT_EQ(flash::totalsText(totals, "line.csv"),
              "updated 4, failed 0, skipped 0, 0.0 units/h, log: line.csv, not logged 1, "
              "log in use by another program: 1 row waiting");
}

// Makes a status with default progress. An empty address leaves that part out of the plain line,
// and the reason shows in the line of a failed place.
station::PlaceStatus placeIn(station::PlaceState state, const std::string& hardwareAddress,
                             const std::string& reason = "")
{
    station::PlaceStatus status;
    status.state = state;
    status.hardwareAddress = hardwareAddress;
    status.reason = reason;
    return status;
}

// Away from a terminal every change of a place's state is a plain line, in the
// order the places changed, however many came between two looks; progress is none.
TEST(LineBoard, EveryChangeOfStateIsAPlainLineInOrderAndProgressIsNone)
{
    using station::PlaceState;
    flash::LineBoard board({"pc1", "pc2"});
    station::PlaceStatus updating = placeIn(PlaceState::Updating, "02:00:00:00:01:0a");
    board.placeChanged(0, updating);
    // Only the progress differs from the status already given, so these three calls must add no
    // line.
    for (int block = 1; block <= 3; ++block) {
        updating.progress = {1, block, 122, block};
        board.placeChanged(0, updating);
    }
    // The change of pc2 falls between two of pc1, so the expected lines show order in time and not
    // grouping by place.
    board.placeChanged(1, placeIn(PlaceState::Failed, "02:00:00:00:02:0a", "checksum error"));
    board.placeChanged(0, placeIn(PlaceState::Done, "02:00:00:00:01:0a"));
    EXPECT_EQ(board.take(0ms).lines, (std::vector<std::string>{"pc1: 02:00:00:00:01:0a: updating",
                                                               "pc2: 02:00:00:00:02:0a: FAILED: checksum error, cycle power",
                                                               "pc1: 02:00:00:00:01:0a: done, turn power off"}));
    // After a look: the next changes, and the state each place stands in.
    board.placeChanged(0, placeIn(PlaceState::Waiting, ""));
    board.placeChanged(1, placeIn(PlaceState::Waiting, ""));
    // One take gives both the lines since the last look and the state each place has now. The
    // lines are handed out once, so the take after it has none.
    const flash::LineBoard::News news = board.take(0ms);
    EXPECT_EQ(news.lines, (std::vector<std::string>{"pc1: waiting", "pc2: waiting"}));
    EXPECT_EQ(news.places[1].state, PlaceState::Waiting);
    EXPECT_TRUE(board.take(0ms).lines.empty());

    // And the display writes them all, whatever came with them.
    const flash::RunRequest run;
    const flash::LineRequest line;
    std::ostringstream out, messages;
    const flash::Output output{out, messages, {}};
    const std::vector<std::string> names{"pc1", "pc2"};
    flash::LineDisplay display(run, line, output, names);
    // Both changes fall between two looks, when the place itself stands at Done. The updating line
    // can therefore come only from the collected lines.
    board.placeChanged(0, placeIn(PlaceState::Updating, "02:00:00:00:01:0b"));
    board.placeChanged(0, placeIn(PlaceState::Done, "02:00:00:00:01:0b"));
    flash::LineBoard::News shown = board.take(0ms);
    // The failure is put into the taken news by hand, to check that it follows the state lines and
    // displaces none of them.
    shown.logFailures = {"line.csv: No space left on device"};
    display.show(shown, 0ms);
    EXPECT_EQ(messages.str(), "pc1: 02:00:00:00:01:0b: updating\npc1: 02:00:00:00:01:0b: done, turn power off\n"
                              "zenvar-flash: the production log cannot take a row: line.csv: No space left on device\n");
}

}  // namespace
