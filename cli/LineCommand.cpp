#include "LineCommand.h"

#include "ExitStatus.h"
#include "JsonLine.h"
#include "LineBoard.h"
#include "LineDisplay.h"
#include "ResultText.h"
#include "RunRecord.h"
#include "record/PathText.h"
#include "station/ImageCheck.h"
#include "station/LinkPlaces.h"
#include "station/ProductionLine.h"

#include <iostream>
#include <thread>

namespace flash {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

}  // namespace

int runLine(const FlashOptions& options, const Streams& streams)
{
    // An image that cannot be opened would fail every unit: refused, as a single update refuses it.
    if (const auto refused = station::imageFileRefusal(options.imagePath)) {
        streams.messages << messageText(*refused) << "\n" << fileDetail(*refused, options.imagePath) << std::endl;
        return refused->status;
    }
    // A line that cannot log is refused before any unit is touched.
    std::unique_ptr<record::ProductionLog> log;
    if (!options.logPath.empty()) {
        try {
            log = std::make_unique<record::ProductionLog>(record::pathFromText(options.logPath));
        } catch (const std::exception& error) {
            streams.messages << "zenvar-flash: cannot append to the production log " << error.what() << "\n";
            return kSystemError;
        }
    }

    const record::RecordWarning warning = warnOnce(std::cerr);
    const std::vector<std::string> interfaces = options.interfaces.empty() ? std::vector<std::string>{""} : options.interfaces;
    FlashOptions update = options;
    update.command = Command::Update;
    std::unique_ptr<station::LinkPlaces> places;
    try {
        places = std::make_unique<station::LinkPlaces>(
            interfaces, options.host, options.imagePath,
            [&update, &warning](const std::string& interfaceName) {
                return startRecord(update, interfaceName, warning);
            },
            "zenvar-flash line");
    } catch (const net::InterfaceInUse& error) {
        streams.messages << "zenvar-flash: " << error.what() << "\n";
        return kSystemError;
    }
    installLineInterruptHandler();
    return runLineAt(options, streams, places->setups(), log.get());
}

int runLineAt(const FlashOptions& options, const Streams& streams, const std::vector<station::PlaceSetup>& places,
              record::ProductionLog* log, const LineInterrupts& interrupts)
{
    const auto start = Clock::now();
    std::vector<std::string> names;
    for (const station::PlaceSetup& place : places)
        names.push_back(place.interfaceName.empty() ? options.host : place.interfaceName);

    station::LinePlan plan;
    plan.rules.skipVersion = options.skipVersion;
    plan.units = options.units;
    plan.imagePath = options.imagePath;
    LineBoard board(names);
    station::ProductionLine line(plan, places, board, log);

    std::atomic<bool> ended = false;
    station::LineTotals totals;
    std::thread running([&] {
        totals = line.run();
        ended = true;
    });
    LineDisplay display(options, streams, names);
    int pressesHeard = 0;
    for (bool last = false; !last;) {
        last = ended;
        const int presses = interrupts.presses();
        if (presses > pressesHeard && !options.quiet) {
            display.interrupted();
            streams.messages << (presses == 1 ? "Stopping: no new unit is started; the running updates finish. "
                                                "Ctrl+C again stops them after the block on its way."
                                              : "Stopping the running updates after the block on its way.")
                             << std::endl;
        }
        if (presses > pressesHeard)
            presses == 1 ? line.finish() : line.abort();
        pressesHeard = presses;
        display.show(board.take(last ? 0ms : 200ms),
                     std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
    }
    running.join();

    totals.running = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    // Rows that are not in the log when the line ends make it a failure, even quiet.
    if (totals.rowsWaiting > 0)
        streams.messages << "zenvar-flash: " << station::rowsWaitingText(totals.rowsWaiting) << " in "
                         << record::pathText(log->waitingPath())
                         << "; the next line that names the log puts them in it first" << std::endl;
    const bool rowsLost = totals.notLogged > 0 || totals.rowsWaiting > 0;
    const int status = line.aborted() ? interrupts.status() : rowsLost ? kSystemError : kSuccess;
    if (options.json) {
        nlohmann::ordered_json summary;
        summary["operation"] = "line";
        summary["summary"] = true;
        summary["exitStatus"] = status;
        summary["updated"] = totals.updated;
        summary["failed"] = totals.failed;
        summary["skipped"] = totals.skipped;
        summary["notLogged"] = totals.notLogged;
        summary["rowsWaiting"] = totals.rowsWaiting;
        summary["unitsPerHour"] = totals.unitsPerHour();
        summary["log"] = options.logPath.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(options.logPath);
        summary["durationMs"] = totals.running.count();
        streams.out << jsonLine(summary) << std::endl;
    } else {
        streams.out << "Line ended: " << totalsText(totals, options.logPath) << "\n" << std::flush;
    }
    return status;
}

}  // namespace flash
