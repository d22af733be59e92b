#include "FlashRun.h"

#include "DetectionReport.h"
#include "ExitStatus.h"
#include "JsonLine.h"
#include "ProgressDisplay.h"
#include "ResultText.h"
#include "RunRecord.h"
#include "update/ObserverFanOut.h"

namespace flash {
namespace {

// What goes to standard output without --json.
std::string resultText(const station::OperationResult& result, const RunRequest& run)
{
    if (result.operation == station::Operation::Detect)
        return detectionReport(result, run);
    if (!result.succeeded())
        return "";
    return messageText(result) + "\n";
}

}  // namespace

station::OperationRequest operationRequest(const RunRequest& run, const std::string& interfaceName)
{
    station::OperationRequest request;
    request.operation = run.operation;
    request.host = run.host;
    request.interfaceName = interfaceName;
    request.imagePath = run.imagePath;
    return request;
}

station::OperationResult operate(const station::OperationRequest& request, zenvar::AdapterLink& link,
                                 zenvar::SessionObserver& shown, const RunControls& controls, const Kept& kept)
{
    InterruptionPolicy policy(controls.interruption);
    zenvar::ObserverFanOut observers(policy, {&shown});
    station::OperationResult result =
        station::runOperation(request, link, {observers, controls.pause, kept.trace, kept.record});
    // A signal other than Ctrl+C ends the run with its own status.
    if (result.status == kInterrupted)
        result.status = station::ExitStatus(controls.interruption.status());
    return result;
}

nlohmann::ordered_json resultJson(const station::OperationResult& result, const RunRequest& run,
                                  const std::string& interfaceName)
{
    const zenvar::SessionReport& found = result.report;
    nlohmann::ordered_json json;
    json["operation"] = station::operationName(run.operation);
    json["outcome"] = station::outcomeWord(result.outcome);
    json["exitStatus"] = int(result.status);
    json["message"] = messageText(result);
    if (const std::string detail = resultDetail(result, run); !detail.empty())
        json["detail"] = detail;
    if (result.socketError)
        json["errorCode"] = result.socketError->code();
    json["host"] = run.host;
    if (!interfaceName.empty())
        json["interface"] = interfaceName;
    json["hardwareAddress"] = textOrNull(result.hardwareAddress);
    if (found.adapterFound) {
        json["state"] = zenvar::controllerStateWord(found.bootloader);
        json["simpleBusMode"] = found.simpleBusMode;
        json["deviceType"] = found.deviceType ? nlohmann::ordered_json(*found.deviceType) : nullptr;
        if (run.operation != station::Operation::Update)
            json["version"] = found.version;
    } else {
        json["state"] = nullptr;
    }
    if (run.operation == station::Operation::Update) {
        json["blocksSent"] = found.blocksConfirmed;
        json["blocks"] = found.blocks;
    }
    json["durationMs"] = result.duration.count();
    json["record"] = textOrNull(result.recordPath);
    return json;
}

int runCommand(const RunRequest& run, zenvar::AdapterLink& link, const Output& output, const Kept& kept,
               const RunControls& controls)
{
    const std::string interfaceName = run.interfaces.empty() ? "" : run.interfaces.front();
    const OutputChoice& choice = output.choice;
    ShownMessages messages(output.messages);
    ProgressDisplay progress(messages, choice.terminal, choice.quiet);
    const station::OperationResult result = operate(operationRequest(run, interfaceName), link, progress, controls, kept);
    progress.finishLine();

    // detect's report tells a socket error itself.
    const bool reported = result.operation == station::Operation::Detect && result.socketError && !choice.json;
    // Standard output keeps the result alone, for scripts that read it.
    if (!reported && !choice.quiet && !choice.json && !result.hardwareAddress.empty())
        messages << "The adapter's MAC address: " << result.hardwareAddress << std::endl;
    if (!result.succeeded() && !reported) {
        for (const std::string& text : {messageText(result), resultDetail(result, run)}) {
            if (!text.empty())
                messages << text << std::endl;
        }
    }
    if (!result.succeeded() && !result.recordPath.empty())
        messages << recordNamedLine(result.recordPath) << std::endl;
    const std::string shown =
        choice.json ? jsonLine(resultJson(result, run, interfaceName)) + "\n" : resultText(result, run);
    output.out << shown << std::flush;
    station::finishRecord(kept.record, result, {messages.text(), shown});
    return result.status;
}

}  // namespace flash
