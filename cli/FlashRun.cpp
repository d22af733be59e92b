#include "FlashRun.h"

#include "ExitStatus.h"
#include "JsonObject.h"
#include "ProgressReport.h"
#include "TracingLink.h"
#include "link/DatagramText.h"
#include "net/SocketError.h"
#include "update/AdapterSession.h"
#include "update/Commands.h"
#include "update/DeviceParameters.h"
#include "update/DeviceType.h"
#include "update/Messages.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>

namespace flash {
namespace {

using zenvar::UpdateOutcome;

// How a command ended.
struct Ending {
    ExitStatus status = kSuccess;
    std::string outcome;  // a word for scripts, as the JSON gives it
    std::string message;  // what the user is told
};

// Socket errors separate their two lines with CR LF; a terminal wants LF alone.
std::string withLineFeeds(std::string text)
{
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

const char* commandName(Command command)
{
    switch (command) {
    case Command::Version: return "version";
    case Command::Update: return "update";
    case Command::Detect: return "detect";
    default: return "";
    }
}

Ending updateEnding(UpdateOutcome outcome, bool transferBegan)
{
    const std::string message = zenvar::outcomeMessage(outcome);
    switch (outcome) {
    case UpdateOutcome::Completed: return {kSuccess, "completed", message};
    case UpdateOutcome::FileOpenError: return {kFileRefused, "file-open-error", message};
    case UpdateOutcome::WrongFileSize: return {kFileRefused, "wrong-file-size", message};
    case UpdateOutcome::WrongDevice: return {kFileRefused, "file-for-another-device", message};
    case UpdateOutcome::NoAdapter: return {kNoAdapter, "no-adapter", message};
    case UpdateOutcome::UnsupportedDevice: return {kUnsupportedDevice, "unsupported-device", message};
    case UpdateOutcome::TransferFailed: return {kTransferFailed, "transfer-failed", message};
    case UpdateOutcome::Interrupted:
        if (!transferBegan)
            return {kInterrupted, "interrupted", "Interrupted before the transfer began; nothing was sent to the controller."};
        return {kInterrupted, "interrupted", message};
    }
    return {kSystemError, "system-error", message};
}

std::string plural(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string quoted(const std::string& command)
{
    std::string text = "\"";  // appended, not "\"" + ...: GCC 12 warns falsely about that at -O3
    text += zenvar::datagramText(command);
    text += '"';
    return text;
}

// A plain-words reading of a socket error during detection.
std::string socketErrorCause(const net::SocketError& error, const std::string& host)
{
    const int code = error.code();
    if (code == net::kHostNotFound)
        return "This computer's name resolution does not know the host name " + host + ".";
    if (code == net::kConnectionRefused)
        return "The machine at " + host + " refused UDP port 11880: something answers there, but not an adapter.";
    if (code == net::kNetworkUnreachable || code == net::kHostUnreachable || code == net::kNetworkDown)
        return "This computer has no way to reach " + host + ": it is not joined to the adapter's network.";
    return "";
}

// What detect found, or what it tried and why it may have found nothing.
std::string detectionReport(bool found, const zenvar::AdapterSession& session, const TracingLink& link,
                            const FlashOptions& options, const net::SocketError* error = nullptr)
{
    std::ostringstream text;
    const auto& exchanges = link.exchanges();
    if (found) {
        const TracingLink::Exchange& answer = exchanges.back();
        text << "Adapter found: " << answer.sender.toString() << " answered"
             << (options.broadcast ? " the broadcast" : "") << ".\n";
        text << "  controller:      "
             << (session.MCInBootloaderStatus ? "in its boot loader, ready for updating"
                                              : "running its firmware, version " + session.ControllerVersion())
             << "\n";
        text << "  device type:     ";
        try {
            const int type = session.DetectedDeviceType();
            text << type << (zenvar::deviceParameters(type) ? " (supported)" : " (not supported by this loader)");
        } catch (const zenvar::ConversionError& error) {
            text << "unreadable: " << error.what();
        }
        text << "\n  simple bus mode: "
             << (session.SimpleBusMode ? "yes (every reply begins with the echo of its command)"
                                       : "no (replies carry no echo)")
             << "\n";
    } else {
        text << zenvar::kCannotConnect << "\n";
        text << "Tried " << (options.broadcast ? "the broadcast address " : "") << options.host
             << ", UDP port 11880.\n";
        if (error != nullptr)
            text << "The system reported: " << oneLine(error->what()) << "\n";
    }
    if (!exchanges.empty())
        text << "  exchanges:\n";
    for (const TracingLink::Exchange& exchange : exchanges) {
        char time[32];
        std::snprintf(time, sizeof time, "%.2f ms", double(exchange.roundTrip.count()) / 1000);
        std::string command = quoted(exchange.command);
        command.resize(std::max<std::size_t>(command.size(), 27), ' ');
        text << "    " << command << " ";
        if (!exchange.error.empty())
            text << "failed: " << exchange.error << "\n";
        else if (exchange.received > 0)
            text << "answered with " << plural(exchange.received, "byte", "bytes") << " in " << time << "\n";
        else
            text << "no answer within " << exchange.timeout << " ms\n";
    }
    if (!found) {
        if (error != nullptr && !socketErrorCause(*error, options.host).empty()) {
            text << socketErrorCause(*error, options.host) << "\n";
            return text.str();
        }
        text << "The usual causes:\n"
                "  - This computer is not joined to the adapter's WiFi network: join it, then try again.\n"
                "  - A firewall on this computer drops the UDP replies that come back from port 11880:\n"
                "    allow them for this program.\n";
        if (options.broadcast)
            text << "  - No adapter is on the network this computer sends its broadcasts to.\n";
        else
            text << "  - The address is wrong: the adapter answers at 192.168.4.1 unless it was given another\n"
                    "    one. --broadcast reaches an adapter whose address is not known.\n";
    }
    return text.str();
}

}  // namespace

int runCommand(const FlashOptions& options, zenvar::TCOMPort& link, const Streams& streams)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    TracingLink traced(link, streams.trace);
    ProgressReport report(streams.messages, streams.messagesOnTerminal, options.quiet);
    zenvar::AdapterSession session(traced, report);

    Ending ending;
    std::optional<bool> detected;  // nothing when unknown
    std::string result;            // what goes to standard output without --json
    try {
        switch (options.command) {
        case Command::Detect:
            try {
                detected = session.ConnectAdapter(options.host);
                result = detectionReport(*detected, session, traced, options);
                ending = *detected ? Ending{kSuccess, "found", ""} : Ending{kNoAdapter, "no-adapter", ""};
            } catch (const net::SocketError& error) {
                // Even so detect tells what it tried and what the error means.
                detected = false;
                result = detectionReport(false, session, traced, options, &error);
                ending = {kSystemError, "system-error", ""};
            }
            break;
        case Command::Version:
            detected = session.ConnectAdapter(options.host);
            if (*detected) {
                result = session.ControllerVersion() + "\n";
                ending = {kSuccess, "version", session.ControllerVersion()};
            } else {
                ending = {kNoAdapter, "no-adapter", zenvar::kCannotConnect};
            }
            break;
        case Command::Update: {
            const UpdateOutcome outcome = session.Update(options.imagePath, options.host);
            bool transferBegan = false;
            for (const auto& exchange : traced.exchanges())
                transferBegan = transferBegan || exchange.command == zenvar::kUpdateModeCommand;
            ending = updateEnding(outcome, transferBegan);
            if (outcome != UpdateOutcome::FileOpenError && outcome != UpdateOutcome::NoAdapter)
                detected = true;
            else if (outcome == UpdateOutcome::NoAdapter)
                detected = false;
            if (outcome == UpdateOutcome::Completed)
                result = ending.message + "\n";
            break;
        }
        default:
            break;
        }
    } catch (const zenvar::ConversionError& error) {
        ending = {kUnsupportedDevice, "unreadable-device-type", error.what()};
        detected = true;
    } catch (const std::exception& error) {
        ending = {kSystemError, "system-error", withLineFeeds(error.what())};
    }
    if (!detected && report.deviceAccepted())
        detected = true;
    report.finishLine();

    if (ending.status != kSuccess && !ending.message.empty())
        streams.messages << ending.message << std::endl;
    if (!options.json) {
        streams.out << result << std::flush;
        return ending.status;
    }

    JsonObject json;
    json.add("operation", commandName(options.command));
    json.add("outcome", ending.outcome);
    json.add("exitStatus", int(ending.status));
    json.add("message", ending.message);
    json.add("host", options.host);
    if (detected.value_or(false)) {
        json.add("state", session.MCInBootloaderStatus ? "bootloader" : "firmware");
        json.add("simpleBusMode", session.SimpleBusMode);
        try {
            json.add("deviceType", session.DetectedDeviceType());
        } catch (const zenvar::ConversionError&) {
            json.addNull("deviceType");
        }
        if (options.command != Command::Update)
            json.add("version", session.ControllerVersion());
    } else {
        json.addNull("state");
    }
    if (options.command == Command::Update) {
        json.add("blocksSent", report.blocksSent());
        json.add("blocks", report.blocks());
    }
    json.add("durationMs", std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
    streams.out << json.text() << std::endl;
    return ending.status;
}

}  // namespace flash
