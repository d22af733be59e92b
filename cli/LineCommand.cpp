#include "LineCommand.h"

#include "ExitStatus.h"
#include "JsonLine.h"
#include "LineBoard.h"
#include "RunRecord.h"
#include "link/ComPort.h"
#include "net/HardwareAddress.h"
#include "net/NetworkInterface.h"
#include "record/PathText.h"
#include "record/RecordTime.h"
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

nlohmann::ordered_json unitJson(const station::UnitResult& unit, const FlashOptions& options)
{
    nlohmann::ordered_json json;
    const station::OperationResult& update = unit.update;
    const bool skipped = unit.outcome == station::UnitOutcome::Skipped;
    json["operation"] = "update";
    json["outcome"] = skipped ? "skipped" : update.outcome;
    json["exitStatus"] = int(update.status);
    json["message"] = skipped ? "skipped: current" : update.message;
    if (!update.detail.empty())
        json["detail"] = update.detail;
    json["host"] = options.host;
    json["interface"] = unit.interfaceName.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(unit.interfaceName);
    const std::string address = update.hardwareAddress.empty() ? unit.found.hardwareAddress : update.hardwareAddress;
    json["hardwareAddress"] = address.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(address);
    json["startedAt"] = record::utcText(unit.startedAt, record::UtcStyle::Iso8601);
    json["state"] = unit.found.bootloader ? "bootloader" : "firmware";
    if (!unit.found.bootloader)
        json["version"] = unit.found.version;
    if (!skipped) {
        json["blocksSent"] = update.report.blocksConfirmed;
        json["blocks"] = update.report.blocks;
    }
    json["durationMs"] = std::int64_t(unit.seconds * 1000);
    json["record"] = update.recordPath.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(update.recordPath);
    return json;
}

// What the screen shows while the line runs: on a terminal the table of places
// and the totals, redrawn in place; elsewhere the plain lines; with --json the units'
// lines on standard output; quiet, nothing but those.
class LineDisplay {
public:
    LineDisplay(const FlashOptions& options, const Streams& streams, const std::vector<std::string>& names)
        : options_(options), streams_(streams), names_(names)
    {
        for (const std::string& name : names_)
            nameWidth_ = std::max(nameWidth_, name.size());
    }

    void show(const LineBoard::News& news, std::chrono::milliseconds running)
    {
        for (const station::UnitResult& unit : news.endedUnits) {
            if (options_.json)
                streams_.out << jsonLine(unitJson(unit, options_)) << std::endl;
        }
        if (options_.quiet)
            return;
        std::vector<std::string> notes = news.logFailures;
        for (std::string& failure : notes)
            failure = "zenvar-flash: the production log cannot take a row: " + failure;
        if (!streams_.messagesOnTerminal) {
            for (const std::string& line : news.lines)
                streams_.messages << line << '\n';
            for (const std::string& note : notes)
                streams_.messages << note << '\n';
            streams_.messages << std::flush;
            return;
        }
        if (!news.endedUnits.empty() && options_.json)
            tableDrawn_ = 0;  // JSON lines went out below the table
        std::string text;
        if (tableDrawn_ > 0)
            text += "\x1b[" + std::to_string(tableDrawn_) + "A";
        for (const std::string& note : notes)
            text += "\r\x1b[2K" + note + "\n";
        station::LineTotals totals = news.totals;
        totals.running = running;
        for (std::size_t place = 0; place < names_.size(); ++place)
            text += "\r\x1b[2K" + placeRow(names_[place], news.places[place], nameWidth_) + "\n";
        text += "\r\x1b[2K" + totalsText(totals, options_.logPath) + "\n";
        streams_.messages << text << std::flush;
        tableDrawn_ = names_.size() + 1;
    }

    // Something was written below the table.
    void interrupted() { tableDrawn_ = 0; }

private:
    const FlashOptions& options_;
    const Streams& streams_;
    const std::vector<std::string>& names_;
    std::size_t nameWidth_ = 0;
    std::size_t tableDrawn_ = 0;
};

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
