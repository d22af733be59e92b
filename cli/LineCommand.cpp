#include "LineCommand.h"

#include "ExitStatus.h"
#include "JsonLine.h"
#include "LineBoard.h"
#include "LineDisplay.h"
#include "RunRecord.h"
#include "link/ComPort.h"
#include "net/HardwareAddress.h"
#include "net/NetworkInterface.h"
#include "record/PathText.h"
#include "station/LinkPlaceAccess.h"
#include "station/OperationRun.h"
#include "station/ProductionLine.h"

#include <deque>
#include <iostream>
#include <memory>
#include <thread>

namespace flash {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One place: its link through its interface, and what the line does over it.
struct Place {
    std::string name;  // the interface, or the host when none is named
    zenvar::TCOMPort link;
    std::unique_ptr<station::LinkPlaceAccess> access;
};

// The single update of one unit, exactly as `update` runs it, with its own record.
station::LinkPlaceAccess::UpdateRunner unitUpdate(const FlashOptions& options, const std::string& interfaceName,
                                                   unsigned interfaceIndex, const record::RecordWarning& warning)
{
    return [&options, interfaceName, interfaceIndex, warning](zenvar::AdapterLink& link,
                                                             zenvar::SessionObserver& observer) {
        FlashOptions update = options;
        update.command = Command::Update;
        const auto kept = startRecord(update, interfaceName, warning);
        station::OperationRequest request;
        request.operation = station::Operation::Update;
        request.host = options.host;
        request.interfaceName = interfaceName;
        request.interfaceIndex = interfaceIndex;
        request.imagePath = options.imagePath;
        const station::OperationResult result = station::runOperation(request, link, {observer, zenvar::sleepFor, nullptr, kept.get()});
        const std::string told = result.succeeded() ? "" : result.message + "\n";
        station::finishRecord(kept.get(), result, told, result.succeeded() ? result.message + "\n" : "");
        return result;
    };
}

}  // namespace

int runLine(const FlashOptions& options, const Streams& streams)
{
    const auto start = Clock::now();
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
    std::deque<Place> places;
    std::vector<station::PlaceSetup> setups;
    std::vector<std::string> names;
    const std::vector<std::string> interfaces = options.interfaces.empty() ? std::vector<std::string>{""} : options.interfaces;
    for (const std::string& interfaceName : interfaces) {
        Place& place = places.emplace_back();
        place.name = interfaceName.empty() ? options.host : interfaceName;
        place.link.InterfaceName = interfaceName;
        const unsigned index = interfaceName.empty() ? 0 : net::findInterface(interfaceName).index;
        place.access = std::make_unique<station::LinkPlaceAccess>(
            place.link, options.host, unitUpdate(options, interfaceName, index, warning),
            [index](const net::Endpoint& sender) { return net::hardwareAddressOf(sender.address, index).value_or(""); });
        setups.push_back({interfaceName, *place.access});
        names.push_back(place.name);
    }

    station::LinePlan plan;
    plan.rules.skipVersion = options.skipVersion;
    plan.units = options.units;
    plan.imagePath = options.imagePath;
    LineBoard board(names);
    station::ProductionLine line(plan, setups, board, log.get());
    installLineInterruptHandler();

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
        const int presses = interruptsRequested();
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

    const int status = line.aborted() ? kInterrupted : kSuccess;
    totals.running = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (options.json) {
        nlohmann::ordered_json summary;
        summary["operation"] = "line";
        summary["summary"] = true;
        summary["exitStatus"] = status;
        summary["updated"] = totals.updated;
        summary["failed"] = totals.failed;
        summary["skipped"] = totals.skipped;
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
