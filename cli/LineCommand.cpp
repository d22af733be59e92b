#include "LineCommand.h"

#include "ExitStatus.h"
#include "JsonLine.h"
#include "LineBoard.h"
#include "LineDisplay.h"
#include "ResultText.h"
#include "record/PathText.h"
#include "station/LineRun.h"

namespace flash {
namespace {

using namespace std::chrono_literals;

station::LineSettings lineSettings(const RunRequest& run, const LineRequest& line)
{
    station::LineSettings settings;
    settings.imagePath = run.imagePath;
    settings.interfaces = run.interfaces;
    settings.host = run.host;
    settings.rules.skipVersion = line.skipVersion;
    settings.units = line.units;
    settings.logPath = line.logPath;
    settings.program = "zenvar-flash";
    settings.lockHolder = "zenvar-flash line";
    settings.keepRecords = run.record;
    return settings;
}

// A line that does not start, in the words of the command line.
int refused(const station::LineRefusal& refusal, const std::string& imagePath, std::ostream& messages)
{
    using Cause = station::LineRefusal::Cause;
    switch (refusal.cause) {
    case Cause::ImageRefused:
        messages << messageText(refusal.image) << "\n" << fileDetail(refusal.image, imagePath) << std::endl;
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

int runLine(const RunRequest& run, const LineRequest& request, const Output& output, station::PlaceSource& places,
            const LineInterrupts& interrupts)
{
    const std::vector<std::string> names = run.interfaces.empty() ? std::vector<std::string>{run.host} : run.interfaces;
    LineBoard board(names);
    station::LineRun line(lineSettings(run, request), board, places);
    if (const auto refusal = line.start())
        return refused(*refusal, run.imagePath, output.messages);
    interrupts.listen();

    LineDisplay display(run, request, output, names);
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
        output.messages << "zenvar-flash: " << end.failure << std::endl;
    // Rows that are not in the log when the line ends make it a failure, even quiet.
    if (end.totals.rowsWaiting > 0)
        output.messages << "zenvar-flash: " << station::rowsWaitingText(end.totals.rowsWaiting) << " in "
                         << record::pathText(end.waitingPath)
                         << "; the next line that names the log puts them in it first" << std::endl;
    const int status = end.status() == station::kInterrupted ? interrupts.status() : int(end.status());
    if (output.choice.json) {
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
        summary["log"] = textOrNull(request.logPath);
        summary["durationMs"] = end.totals.running.count();
        output.out << jsonLine(summary) << std::endl;
    } else {
        output.out << "Line ended: " << totalsText(end.totals, request.logPath) << "\n" << std::flush;
    }
    return status;
}

}  // namespace flash
