#include "LineCommand.h"

#include "ExitStatus.h"
#include "JsonLine.h"
#include "LineBoard.h"
#include "LineDisplay.h"
#include "record/PathText.h"
#include "station/LineRun.h"

namespace flash {
namespace {

using namespace std::chrono_literals;

station::LineSettings lineSettings(const FlashOptions& options)
{
    station::LineSettings settings;
    settings.imagePath = options.imagePath;
    settings.interfaces = options.interfaces;
    settings.host = options.host;
    settings.rules.skipVersion = options.skipVersion;
    settings.units = options.units;
    settings.logPath = options.logPath;
    settings.program = "zenvar-flash";
    settings.lockHolder = "zenvar-flash line";
    settings.keepRecords = options.record;
    return settings;
}

// A line that does not start, in the words of the command line.
int refused(const station::LineRefusal& refusal, std::ostream& messages)
{
    using Cause = station::LineRefusal::Cause;
    switch (refusal.cause) {
    case Cause::ImageRefused:
        messages << refusal.image.message << "\n" << refusal.image.detail << std::endl;
        return refusal.image.status;
    case Cause::LogRefused:
        messages << "zenvar-flash: cannot append to the production log " << refusal.reason << "\n";
        return kSystemError;
    case Cause::InterfaceUnknown:
    case Cause::InterfaceInUse:
    case Cause::PlacesNotOpened:
        messages << "zenvar-flash: " << refusal.reason << "\n";
        return kSystemError;
    }
    return kSystemError;
}

}  // namespace

int runLine(const FlashOptions& options, const Streams& streams, station::PlaceSource& places,
            const LineInterrupts& interrupts)
{
    const std::vector<std::string> names = options.interfaces.empty() ? std::vector<std::string>{options.host}
                                                                      : options.interfaces;
    LineBoard board(names);
    station::LineRun line(lineSettings(options), board, places);
    if (const auto refusal = line.start())
        return refused(*refusal, streams.messages);
    interrupts.listen();

    LineDisplay display(options, streams, names);
    int pressesHeard = 0;
    for (bool ended = false; !ended;) {
        const int presses = interrupts.presses();
        if (presses > pressesHeard)
            line.stop(presses == 1 ? station::Stopping::Finishing : station::Stopping::Aborting);
        pressesHeard = presses;
        const LineBoard::News news = board.take(200ms);
        ended = news.ended;
        display.show(news, line.running());
    }
    const station::LineEnd end = line.wait();

    if (!end.failure.empty())
        streams.messages << "zenvar-flash: " << end.failure << std::endl;
    // Rows that are not in the log when the line ends make it a failure, even quiet.
    if (end.totals.rowsWaiting > 0)
        streams.messages << "zenvar-flash: " << station::rowsWaitingText(end.totals.rowsWaiting) << " in "
                         << record::pathText(end.waitingPath)
                         << "; the next line that names the log puts them in it first" << std::endl;
    const int status = end.status() == station::kInterrupted ? interrupts.status() : int(end.status());
    if (options.json) {
        nlohmann::ordered_json summary;
        summary["operation"] = "line";
        summary["summary"] = true;
        summary["exitStatus"] = status;
        summary["updated"] = end.totals.updated;
        summary["failed"] = end.totals.failed;
        summary["skipped"] = end.totals.skipped;
        summary["notLogged"] = end.totals.notLogged;
        summary["rowsWaiting"] = end.totals.rowsWaiting;
        summary["unitsPerHour"] = end.totals.unitsPerHour();
        summary["log"] = options.logPath.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(options.logPath);
        summary["durationMs"] = end.totals.running.count();
        streams.out << jsonLine(summary) << std::endl;
    } else {
        streams.out << "Line ended: " << totalsText(end.totals, options.logPath) << "\n" << std::flush;
    }
    return status;
}

}  // namespace flash
