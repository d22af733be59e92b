#include "station/OperationRun.h"

#include "net/HardwareAddress.h"
#include "record/PathText.h"
#include "record/RecordingObserver.h"
#include "record/Sha256.h"
#include "station/ImageCheck.h"
#include "update/DeviceType.h"
#include "update/ImageFile.h"
#include "update/Messages.h"

#include <optional>

namespace station {
namespace {

using zenvar::UpdateOutcome;

// Socket errors separate their two lines with CR LF; a screen wants LF alone.
std::string withLineFeeds(std::string text)
{
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

ExitStatus updateStatus(UpdateOutcome outcome)
{
    switch (outcome) {
    case UpdateOutcome::Completed: return kSuccess;
    case UpdateOutcome::NoAdapter: return kNoAdapter;
    case UpdateOutcome::UnsupportedDevice: return kUnsupportedDevice;
    case UpdateOutcome::TransferFailed: return kTransferFailed;
    case UpdateOutcome::Interrupted: return kInterrupted;
    default: return kFileRefused;
    }
}

void setEnding(OperationResult& result, ExitStatus status, std::string outcome, std::string message,
               std::string detail = "")
{
    result.status = status;
    result.outcome = std::move(outcome);
    result.message = std::move(message);
    result.detail = std::move(detail);
}

void runUpdate(zenvar::AdapterSession& session, const OperationRequest& request, OperationResult& result)
{
    const UpdateOutcome outcome = session.Update(request.imagePath, request.host);
    if (outcome == UpdateOutcome::Interrupted && !session.Report().transferBegan) {
        setEnding(result, kInterrupted, "interrupted",
                  "Interrupted before the transfer began; nothing was sent to the controller.");
    } else {
        setEnding(result, updateStatus(outcome), zenvar::outcomeWord(outcome), zenvar::outcomeMessage(outcome));
    }
    // The window's text first, then which file and why.
    if (const std::string problem = session.Report().imageProblem; !problem.empty())
        result.detail = imageFileDetail(request.imagePath, problem);
}

}  // namespace

const char* operationName(Operation operation)
{
    switch (operation) {
    case Operation::Version: return "version";
    case Operation::Update: return "update";
    case Operation::Detect: return "detect";
    }
    return "";
}

OperationResult runOperation(const OperationRequest& request, zenvar::AdapterLink& link,
                             const OperationContext& context)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    OperationResult result;
    result.operation = request.operation;
    result.startedAt = std::chrono::system_clock::now();

    record::TracingLink traced(link, context.trace, context.record);
    std::optional<record::RecordingObserver> recorded;
    if (context.record != nullptr)
        recorded.emplace(context.observer, *context.record);
    zenvar::AdapterSession session(traced, recorded ? static_cast<zenvar::SessionObserver&>(*recorded) : context.observer,
                                   context.pause);
    try {
        switch (request.operation) {
        case Operation::Detect:
            if (session.ConnectAdapter(request.host))
                setEnding(result, kSuccess, "found", "");
            else
                setEnding(result, kNoAdapter, "no-adapter", "");
            break;
        case Operation::Version:
            if (session.ConnectAdapter(request.host))
                setEnding(result, kSuccess, "version", session.ControllerVersion());
            else
                setEnding(result, kNoAdapter, "no-adapter", zenvar::kCannotConnect);
            break;
        case Operation::Update:
            runUpdate(session, request, result);
            break;
        }
    } catch (const zenvar::ConversionError& error) {
        setEnding(result, kUnsupportedDevice, "unreadable-device-type", error.what());
    } catch (const net::SocketError& error) {
        setEnding(result, kSystemError, "system-error", withLineFeeds(error.what()));
        result.socketError = error;
    } catch (const zenvar::ImageFileError& error) {
        setEnding(result, kSystemError, "system-error", error.what(), "The firmware file: " + request.imagePath);
    } catch (const std::exception& error) {
        setEnding(result, kSystemError, "system-error", withLineFeeds(error.what()));
    }

    result.report = session.Report();
    // The file may be replaced while the transfer runs: the digest is of what was sent.
    if (result.report.imageBytes > 0)
        result.imageSha256 = record::sha256Hex({session.DataBuffer.data(), std::size_t(result.report.imageBytes)});
    result.exchanges = traced.exchanges();
    if (!request.hardwareAddress.empty())
        result.hardwareAddress = request.hardwareAddress;
    else if (result.report.adapterFound)
        result.hardwareAddress = net::hardwareAddressOf(link.LastSender().address, request.interfaceName).value_or("");
    if (context.record != nullptr && !result.hardwareAddress.empty())
        context.record->note("# the adapter's hardware address: " + result.hardwareAddress);
    if (context.record != nullptr && context.record->good())
        result.recordPath = record::pathText(context.record->path());
    result.duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return result;
}

void finishRecord(record::OperationRecord* kept, const OperationResult& result, const std::string& messages,
                  const std::string& output)
{
    if (kept == nullptr)
        return;
    record::RecordOutcome outcome;
    outcome.outcome = result.outcome;
    outcome.message = messages;
    outcome.output = output;
    outcome.exitStatus = int(result.status);
    kept->finish(outcome);
}

}  // namespace station
