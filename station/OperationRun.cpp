#include "station/OperationRun.h"

#include "net/HardwareAddress.h"
#include "record/PathText.h"
#include "record/RecordingObserver.h"
#include "record/Sha256.h"
#include "update/DeviceType.h"
#include "update/ImageFile.h"

#include <optional>

namespace station {
namespace {

using zenvar::UpdateOutcome;

// Socket errors separate their two lines with CR LF; a screen wants LF alone.
std::string withLineFeeds(std::string text)
{
    // Erasing one character at the match removes the CR and leaves the LF, so "a\r\nb" becomes
    // "a\nb"; a CR without an LF after it stays.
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
    // Whatever is not listed above counts as a refused file, so a new kind of outcome needs its
    // own case if it means something else.
    default: return kFileRefused;
    }
}

void setEnding(OperationResult& result, ExitStatus status, Outcome outcome)
{
    result.status = status;
    result.outcome = outcome;
}

void setError(OperationResult& result, ExitStatus status, Outcome outcome, ErrorSource source, const std::string& text)
{
    setEnding(result, status, outcome);
    result.errorSource = source;
    result.errorText = withLineFeeds(text);
}

}  // namespace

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
        case Operation::Version:
            if (session.ConnectAdapter(request.host))
                setEnding(result, kSuccess, request.operation == Operation::Detect ? Outcome::AdapterFound : Outcome::VersionRead);
            else
                setEnding(result, kNoAdapter, Outcome::NoAdapter);
            break;
        case Operation::Update: {
            const UpdateOutcome outcome = session.Update(request.imagePath, request.host);
            setEnding(result, updateStatus(outcome), outcomeOf(outcome));
            break;
        }
        }
    } catch (const zenvar::ConversionError& error) {
        setError(result, kUnsupportedDevice, Outcome::UnreadableDeviceType, ErrorSource::Run, error.what());
    } catch (const net::SocketError& error) {
        setError(result, kSystemError, Outcome::SystemError, ErrorSource::Run, error.what());
        result.socketError = error;
    } catch (const zenvar::ImageFileError& error) {
        setError(result, kSystemError, Outcome::SystemError, ErrorSource::ImageFile, error.what());
    } catch (const std::exception& error) {
        setError(result, kSystemError, Outcome::SystemError, ErrorSource::Run, error.what());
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

void finishRecord(record::OperationRecord* kept, const OperationResult& result, const ShownEnd& shown)
{
    if (kept == nullptr)
        return;
    record::RecordOutcome outcome;
    outcome.outcome = outcomeWord(result.outcome);
    outcome.message = shown.messages;
    outcome.output = shown.output;
    outcome.exitStatus = int(result.status);
    kept->finish(outcome);
}

}  // namespace station
