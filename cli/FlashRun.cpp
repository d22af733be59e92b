#include "FlashRun.h"

#include "DetectionReport.h"
#include "ExitStatus.h"
#include "JsonLine.h"
#include "ObserverTee.h"
#include "ProgressReport.h"
#include "TracingLink.h"
#include "net/SocketError.h"
#include "update/AdapterSession.h"
#include "update/DeviceType.h"
#include "update/Messages.h"

#include <chrono>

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

}  // namespace

int runCommand(const FlashOptions& options, zenvar::AdapterLink& link, const Streams& streams,
               const RunControls& controls)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    TracingLink traced(link, streams.trace);
    ProgressReport progress(streams.messages, streams.messagesOnTerminal, options.quiet, controls.interruption);
    ObserverTee observers(progress, controls.watcher);
    zenvar::AdapterSession session(traced, observers, controls.pause);

    Ending ending;
    std::string result;  // what goes to standard output without --json
    try {
        switch (options.command) {
        case Command::Detect:
            try {
                const bool found = session.ConnectAdapter(options.host);
                result = detectionReport(session.Report(), traced.exchanges(), options);
                ending = found ? Ending{kSuccess, "found", ""} : Ending{kNoAdapter, "no-adapter", ""};
            } catch (const net::SocketError& error) {
                // Even so detect tells what it tried and what the error means.
                result = detectionReport(session.Report(), traced.exchanges(), options, &error);
                ending = {kSystemError, "system-error", ""};
            }
            break;
        case Command::Version:
            if (session.ConnectAdapter(options.host)) {
                result = session.ControllerVersion() + "\n";
                ending = {kSuccess, "version", session.ControllerVersion()};
            } else {
                ending = {kNoAdapter, "no-adapter", zenvar::kCannotConnect};
            }
            break;
        case Command::Update: {
            const UpdateOutcome outcome = session.Update(options.imagePath, options.host);
            ending = updateEnding(outcome, session.Report().transferBegan);
            if (outcome == UpdateOutcome::Completed)
                result = ending.message + "\n";
            break;
        }
        default:
            break;
        }
    } catch (const zenvar::ConversionError& error) {
        ending = {kUnsupportedDevice, "unreadable-device-type", error.what()};
    } catch (const std::exception& error) {
        ending = {kSystemError, "system-error", withLineFeeds(error.what())};
    }
    progress.finishLine();

    if (ending.status != kSuccess && !ending.message.empty())
        streams.messages << ending.message << std::endl;
    if (!options.json) {
        streams.out << result << std::flush;
        return ending.status;
    }

    const zenvar::SessionReport found = session.Report();
    nlohmann::ordered_json json;
    json["operation"] = commandName(options.command);
    json["outcome"] = ending.outcome;
    json["exitStatus"] = int(ending.status);
    json["message"] = ending.message;
    json["host"] = options.host;
    if (!options.interfaces.empty())
        json["interface"] = options.interfaces.front();
    if (found.adapterFound) {
        json["state"] = found.bootloader ? "bootloader" : "firmware";
        json["simpleBusMode"] = found.simpleBusMode;
        json["deviceType"] = found.deviceType ? nlohmann::ordered_json(*found.deviceType) : nullptr;
        if (options.command != Command::Update)
            json["version"] = found.version;
    } else {
        json["state"] = nullptr;
    }
    if (options.command == Command::Update) {
        json["blocksSent"] = found.blocksConfirmed;
        json["blocks"] = found.blocks;
    }
    json["durationMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    streams.out << jsonLine(json) << std::endl;
    return ending.status;
}

}  // namespace flash
