#include "LineDisplay.h"

#include "JsonLine.h"
#include "ResultText.h"
#include "record/RecordTime.h"

#include <algorithm>
#include <utility>

namespace flash {
namespace {

const char* stoppingText(station::Stopping stage)
{
    return stage == station::Stopping::Finishing ? "Stopping: no new unit is started; the running updates finish. "
                                                   "Ctrl+C again stops them after the block on its way."
                                                 : "Stopping the running updates after the block on its way.";
}

}  // namespace

nlohmann::ordered_json unitJson(const station::UnitResult& unit, const RunRequest& run)
{
    nlohmann::ordered_json json;
    const station::OperationResult& update = unit.update;
    const bool skipped = unit.outcome == station::UnitOutcome::Skipped;
    json["operation"] = "update";
    json["outcome"] = skipped ? "skipped" : station::outcomeWord(update.outcome);
    json["exitStatus"] = int(update.status);
    json["message"] = skipped ? "skipped: current" : messageText(update);
    if (const std::string detail = fileDetail(update, run.imagePath); !detail.empty())
        json["detail"] = detail;
    json["host"] = run.host;
    json["interface"] = textOrNull(unit.interfaceName);
    json["hardwareAddress"] = textOrNull(unit.hardwareAddress);
    json["startedAt"] = record::utcText(unit.startedAt, record::UtcStyle::Iso8601);
    json["state"] = zenvar::controllerStateWord(unit.found.bootloader);
    if (!unit.found.bootloader)
        json["version"] = unit.found.version;
    if (!skipped) {
        json["blocksSent"] = update.report.blocksConfirmed;
        json["blocks"] = update.report.blocks;
    }
    json["durationMs"] = std::int64_t(unit.seconds * 1000);
    json["record"] = textOrNull(update.recordPath);
    return json;
}


LineDisplay::LineDisplay(const RunRequest& run, const LineRequest& line, const Output& output,
                         const std::vector<std::string>& names)
    : run_(run), line_(line), output_(output), names_(names)
{
    for (const std::string& name : names_)
        nameWidth_ = std::max(nameWidth_, name.size());
}

void LineDisplay::show(const LineBoard::News& news, std::chrono::milliseconds running)
{
    if (!output_.choice.quiet && !news.stops.empty()) {
        for (const station::Stopping stage : news.stops)
            output_.messages << stoppingText(stage) << std::endl;
        table_.interrupted();  // the table goes on below
    }
    for (const station::UnitResult& unit : news.endedUnits) {
        if (output_.choice.json)
            output_.out << jsonLine(unitJson(unit, run_)) << std::endl;
    }
    // What the log could not do is said even when quiet: a row that is not in it is an error.
    std::vector<std::string> notes;
    // Once for the whole line, whichever unit's record met it first.
    if (!news.recordsNotKept.empty() && !std::exchange(recordsNotKeptSaid_, true))
        notes.push_back("zenvar-flash: warning: " + news.recordsNotKept.front());
    for (const std::string& failure : news.logFailures)
        notes.push_back("zenvar-flash: the production log cannot take a row: " + failure);
    if (news.logMadeAgain > 0)
        notes.push_back("zenvar-flash: the production log " + line_.logPath +
                        " was gone; it is made again, with its header");
    if (output_.choice.quiet || !output_.choice.terminal) {
        // On a terminal the totals row tells the rows that wait.
        if (news.rowsWaitingChanged && !output_.choice.quiet)
            notes.push_back(news.totals.rowsWaiting > 0 ? station::rowsWaitingText(news.totals.rowsWaiting)
                                                        : "log free again: the rows that waited are in it");
        if (!output_.choice.quiet) {
            for (const std::string& line : news.lines)
                output_.messages << line << '\n';
        }
        for (const std::string& note : notes)
            output_.messages << note << '\n';
        output_.messages << std::flush;
        return;
    }
    if (!news.endedUnits.empty() && output_.choice.json)
        table_.interrupted();  // JSON lines went out below the table
    station::LineTotals totals = news.totals;
    totals.running = running;
    std::vector<std::string> rows;
    for (std::size_t place = 0; place < names_.size(); ++place)
        rows.push_back(placeRow(names_[place], news.places[place], nameWidth_));
    rows.push_back(totalsText(totals, line_.logPath));
    output_.messages << table_.draw(rows, notes) << std::flush;
}

}  // namespace flash
