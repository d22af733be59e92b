#include "FlashRun.h"

#include "DetectionReport.h"
#include "ExitStatus.h"
#include "JsonLine.h"
#include "ProgressDisplay.h"
#include "ResultText.h"
#include "RunRecord.h"
#include "station/OperationRun.h"
#include "update/ObserverFanOut.h"

namespace flash {
namespace {

station::Operation operationOf(Command command)
{
    switch (command) {
    case Command::Update: return station::Operation::Update;
    case Command::Detect: return station::Operation::Detect;
    default: return station::Operation::Version;
    }
}

station::OperationRequest requestOf(const FlashOptions& options)
{
    station::OperationRequest request;
    request.operation = operationOf(options.command);
    request.host = options.host;
    request.interfaceName = options.interfaces.empty() ? "" : options.interfaces.front();
    request.imagePath = options.imagePath;
    return request;
}

// What goes to standard output without --json.
std::string resultText(const station::OperationResult& result, const FlashOptions& options)
{
    if (result.operation == station::Operation::Detect)
        return detectionReport(result, options);
    if (!result.succeeded())
        return "";
    return messageText(result) + "\n";
}

}  // namespace

station::OperationResult operate(const FlashOptions& options, zenvar::AdapterLink& link, const Streams& streams,
                                 const RunControls& controls, std::ostream& messages)
{
    InterruptionPolicy policy(controls.interruption);
    ProgressDisplay progress(messages, streams.messagesOnTerminal, options.quiet);
    zenvar::ObserverFanOut observers(policy, {&progress, controls.watcher});
    station::OperationResult result =
        station::runOperation(requestOf(options), link, {observers, controls.pause, streams.trace, streams.record});
    progress.finishLine();
    // A signal other than Ctrl+C ends the run with its own status.
    if (result.status == kInterrupted)
        result.status = station::ExitStatus(controls.interruption.status());
    return result;
}

nlohmann::ordered_json resultJson(const station::OperationResult& result, const FlashOptions& options)
{
    const zenvar::SessionReport& found = result.report;
    const station::Operation operation = operationOf(options.command);
    nlohmann::ordered_json json;
    json["operation"] = station::operationName(operation);
    json["outcome"] = station::outcomeWord(result.outcome);
    json["exitStatus"] = int(result.status);
    json["message"] = messageText(result);
    if (const std::string detail = resultDetail(result, options); !detail.empty())
        json["detail"] = detail;
    if (result.socketError)
        json["errorCode"] = result.socketError->code();
    json["host"] = options.host;
    if (!options.interfaces.empty())
        json["interface"] = options.interfaces.front();
    json["hardwareAddress"] =
        result.hardwareAddress.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(result.hardwareAddress);
    if (found.adapterFound) {
        json["state"] = zenvar::controllerStateWord(found.bootloader);
        json["simpleBusMode"] = found.simpleBusMode;
        json["deviceType"] = found.deviceType ? nlohmann::ordered_json(*found.deviceType) : nullptr;
        if (operation != station::Operation::Update)
            json["version"] = found.version;
    } else {
        json["state"] = nullptr;
    }
    if (operation == station::Operation::Update) {
        json["blocksSent"] = found.blocksConfirmed;
        json["blocks"] = found.blocks;
    }
    json["durationMs"] = result.duration.count();
    json["record"] = result.recordPath.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(result.recordPath);
    return json;
}

int runCommand(const FlashOptions& options, zenvar::AdapterLink& link, const Streams& streams,
               const RunControls& controls)
{
    ShownMessages messages(streams.messages);
    const station::OperationResult result = operate(options, link, streams, controls, messages);

    // detect's report tells a socket error itself.
    const bool reported = result.operation == station::Operation::Detect && result.socketError && !options.json;
    // Standard output keeps the result alone, for scripts that read it.
    if (!reported && !options.quiet && !options.json && !result.hardwareAddress.empty())
        messages << "The adapter's MAC address: " << result.hardwareAddress << std::endl;
    if (!result.succeeded() && !reported) {
        for (const std::string& text : {messageText(result), resultDetail(result, options)}) {
            if (!text.empty())
                messages << text << std::endl;
        }
    }
    if (!result.succeeded() && !result.recordPath.empty())
        messages << recordNamedLine(result.recordPath) << std::endl;
    const std::string shown =
        options.json ? jsonLine(resultJson(result, options)) + "\n" : resultText(result, options);
    streams.out << shown << std::flush;
    station::finishRecord(streams.record, result, {messages.text(), shown});
    return result.status;
}

}  // namespace flash
