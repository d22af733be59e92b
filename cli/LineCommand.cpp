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

int runLine(const RunRequest& run, const LineRequest& line, const Output& output)
{
    // An image that cannot be opened would fail every unit: refused, as a single update refuses it.
    if (const auto refused = station::imageFileRefusal(run.imagePath)) {
        output.messages << messageText(*refused) << "\n" << fileDetail(*refused, run.imagePath) << std::endl;
        return refused->status;
    }
    // A line that cannot log is refused before any unit is touched.
    std::unique_ptr<record::ProductionLog> log;
    if (!line.logPath.empty()) {
        try {
            log = std::make_unique<record::ProductionLog>(record::pathFromText(line.logPath));
        } catch (const std::exception& error) {
            output.messages << "zenvar-flash: cannot append to the production log " << error.what() << "\n";
            return kSystemError;
        }
    }

    const record::RecordWarning warning = warnOnce(std::cerr);
    const std::vector<std::string> interfaces = run.interfaces.empty() ? std::vector<std::string>{""} : run.interfaces;
    std::unique_ptr<station::LinkPlaces> places;
    try {
        places = std::make_unique<station::LinkPlaces>(
            interfaces, run.host, run.imagePath,
            [&run, &warning](const std::string& interfaceName) {
                return startRecord(run, interfaceName, warning);
            },
            "zenvar-flash line");
    } catch (const net::InterfaceInUse& error) {
        output.messages << "zenvar-flash: " << error.what() << "\n";
        return kSystemError;
    }
    installLineInterruptHandler();
    return runLineAt(run, line, output, places->setups(), log.get());
}

int runLineAt(const RunRequest& run, const LineRequest& line, const Output& output,
              const std::vector<station::PlaceSetup>& places, record::ProductionLog* log,
              const LineInterrupts& interrupts)
{
    const auto start = Clock::now();
    std::vector<std::string> names;
    for (const station::PlaceSetup& place : places)
        names.push_back(place.interfaceName.empty() ? run.host : place.interfaceName);

    station::LinePlan plan;
    plan.rules.skipVersion = line.skipVersion;
    plan.units = line.units;
    plan.imagePath = run.imagePath;
    LineBoard board(names);
    station::ProductionLine productionLine(plan, places, board, log);

    std::atomic<bool> ended = false;
    station::LineTotals totals;
    std::thread running([&] {
        totals = productionLine.run();
        ended = true;
    });
    LineDisplay display(run, line, output, names);
    int pressesHeard = 0;
    for (bool last = false; !last;) {
        last = ended;
        const int presses = interrupts.presses();
        if (presses > pressesHeard && !output.choice.quiet) {
            display.interrupted();
            output.messages << (presses == 1 ? "Stopping: no new unit is started; the running updates finish. "
                                                "Ctrl+C again stops them after the block on its way."
                                              : "Stopping the running updates after the block on its way.")
                             << std::endl;
        }
        if (presses > pressesHeard)
            presses == 1 ? productionLine.finish() : productionLine.abort();
        pressesHeard = presses;
        display.show(board.take(last ? 0ms : 200ms),
                     std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
    }
    running.join();

    totals.running = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    // Rows that are not in the log when the line ends make it a failure, even quiet.
    if (totals.rowsWaiting > 0)
        output.messages << "zenvar-flash: " << station::rowsWaitingText(totals.rowsWaiting) << " in "
                         << record::pathText(log->waitingPath())
                         << "; the next line that names the log puts them in it first" << std::endl;
    const bool rowsLost = totals.notLogged > 0 || totals.rowsWaiting > 0;
    const int status = productionLine.aborted() ? interrupts.status() : rowsLost ? kSystemError : kSuccess;
    if (output.choice.json) {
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
        summary["log"] = textOrNull(line.logPath);
        summary["durationMs"] = totals.running.count();
        output.out << jsonLine(summary) << std::endl;
    } else {
        output.out << "Line ended: " << totalsText(totals, line.logPath) << "\n" << std::flush;
    }
    return status;
}

}  // namespace flash
