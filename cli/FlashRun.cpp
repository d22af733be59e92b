#include "FlashRun.h"

#include "DetectionReport.h"
#include "ExitStatus.h"
#include "JsonLine.h"
#include "ObserverTee.h"
#include "ProgressReport.h"
#include "RunRecord.h"
#include "net/SocketError.h"
#include "record/PathText.h"
#include "record/RecordingObserver.h"
#include "record/TracingLink.h"
#include "update/AdapterSession.h"
#include "update/DeviceType.h"
#include "update/ImageFile.h"
#include "update/Messages.h"

#include <chrono>
#include <optional>

namespace flash {
namespace {

using zenvar::UpdateOutcome;

// How a command ended.
struct Ending {
    ExitStatus status = kSuccess;
    std::string outcome;  // a word for scripts, as the JSON gives it
    std::string message;  // what the user is told
    std::string detail{};  // and then, on lines of its own: which file and why, what an error means
    std::optional<int> errorCode{};  // the system's number, when a socket error ended the run
    bool inTheReport = false;  // the text result tells message and detail itself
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
    const ExitStatus status = outcome == UpdateOutcome::Completed           ? kSuccess
                              : outcome == UpdateOutcome::NoAdapter         ? kNoAdapter
                              : outcome == UpdateOutcome::UnsupportedDevice ? kUnsupportedDevice
                              : outcome == UpdateOutcome::TransferFailed    ? kTransferFailed
                              : outcome == UpdateOutcome::Interrupted       ? kInterrupted
                                                                            : kFileRefused;
    if (outcome == UpdateOutcome::Interrupted && !transferBegan)
        return {status, "interrupted", "Interrupted before the transfer began; nothing was sent to the controller."};
    return {status, zenvar::outcomeWord(outcome), zenvar::outcomeMessage(outcome)};
}

// The record's path, when there is one to show.
std::string keptRecord(const record::OperationRecord* kept)
{
    return kept != nullptr && kept->good() ? record::pathText(kept->path()) : "";
}

// The record ends with every line the user was shown, on either stream.
void finishRecord(record::OperationRecord* kept, const Ending& ending, const ShownMessages& messages,
                  const std::string& output)
{
    if (kept == nullptr)
        return;
    record::RecordOutcome outcome;
    outcome.outcome = ending.outcome;
    outcome.message = messages.text();
    outcome.output = output;
    outcome.exitStatus = int(ending.status);
    kept->finish(outcome);
}

// A socket error: the system's words, then what the number means in the words detect uses.
Ending socketErrorEnding(const net::SocketError& error, const FlashOptions& options)
{
    std::string causes = likelyCauses(options, &error);
    causes.pop_back();
    return {kSystemError, "system-error", withLineFeeds(error.what()), causes, error.code()};
}

}  // namespace

int runCommand(const FlashOptions& options, zenvar::AdapterLink& link, const Streams& streams,
               const RunControls& controls)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    record::TracingLink traced(link, streams.trace, streams.record);
    ShownMessages messages(streams.messages);
    ProgressReport progress(messages, streams.messagesOnTerminal, options.quiet, controls.interruption);
    ObserverTee observers(progress, controls.watcher);
    std::optional<record::RecordingObserver> recorded;
    if (streams.record != nullptr)
        recorded.emplace(observers, *streams.record);
    zenvar::AdapterSession session(traced, recorded ? static_cast<zenvar::SessionObserver&>(*recorded) : observers,
                                   controls.pause);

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
                ending = socketErrorEnding(error, options);
                ending.inTheReport = true;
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
            // The window's text first, then which file and why.
            if (const std::string problem = session.Report().imageProblem; !problem.empty())
                ending.detail = options.imagePath + ": " + problem + ".";
            if (outcome == UpdateOutcome::Completed)
                result = ending.message + "\n";
            break;
        }
        default:
            break;
        }
    } catch (const zenvar::ConversionError& error) {
        ending = {kUnsupportedDevice, "unreadable-device-type", error.what()};
    } catch (const net::SocketError& error) {
        ending = socketErrorEnding(error, options);
    } catch (const zenvar::ImageFileError& error) {
        ending = {kSystemError, "system-error", error.what(), "The firmware file: " + options.imagePath};
    } catch (const std::exception& error) {
        ending = {kSystemError, "system-error", withLineFeeds(error.what())};
    }
    progress.finishLine();

    const bool toldInTheReport = ending.inTheReport && !options.json;
    if (ending.status != kSuccess && !ending.message.empty() && !toldInTheReport)
        messages << ending.message << std::endl;
    if (ending.status != kSuccess && !ending.detail.empty() && !toldInTheReport)
        messages << ending.detail << std::endl;
    const std::string recordPath = keptRecord(streams.record);
    if (ending.status != kSuccess && !recordPath.empty())
        messages << recordNamedLine(recordPath) << std::endl;
    if (!options.json) {
        streams.out << result << std::flush;
        finishRecord(streams.record, ending, messages, result);
        return ending.status;
    }

    const zenvar::SessionReport found = session.Report();
    nlohmann::ordered_json json;
    json["operation"] = commandName(options.command);
    json["outcome"] = ending.outcome;
    json["exitStatus"] = int(ending.status);
    json["message"] = ending.message;
    if (!ending.detail.empty())
        json["detail"] = ending.detail;
    if (ending.errorCode)
        json["errorCode"] = *ending.errorCode;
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
    json["record"] = recordPath.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(recordPath);
    const std::string line = jsonLine(json);
    streams.out << line << std::endl;
    finishRecord(streams.record, ending, messages, line + "\n");
    return ending.status;
}

}  // namespace flash
