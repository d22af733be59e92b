#include "station/OperationResult.h"

#include "update/Messages.h"

#include <utility>

namespace station {
namespace {

using zenvar::UpdateOutcome;

// An update's outcomes, which keep the words and texts the protocol library gives them.
constexpr std::pair<UpdateOutcome, Outcome> kUpdateOutcomes[] = {
    {UpdateOutcome::FileOpenError, Outcome::FileOpenError},
    {UpdateOutcome::NoAdapter, Outcome::NoAdapter},
    {UpdateOutcome::UnsupportedDevice, Outcome::UnsupportedDevice},
    {UpdateOutcome::WrongFileSize, Outcome::WrongFileSize},
    {UpdateOutcome::WrongDevice, Outcome::WrongDevice},
    {UpdateOutcome::TransferFailed, Outcome::TransferFailed},
    {UpdateOutcome::Interrupted, Outcome::Interrupted},
    {UpdateOutcome::Completed, Outcome::Completed},
};

std::optional<UpdateOutcome> updateOutcome(Outcome outcome)
{
    for (const auto& [update, own] : kUpdateOutcomes) {
        if (own == outcome)
            return update;
    }
    return std::nullopt;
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

Outcome outcomeOf(UpdateOutcome outcome)
{
    for (const auto& [update, own] : kUpdateOutcomes) {
        if (update == outcome)
            return own;
    }
    return Outcome::SystemError;
}

const char* outcomeWord(Outcome outcome)
{
    switch (outcome) {
    case Outcome::VersionRead: return "version";
    case Outcome::AdapterFound: return "found";
    case Outcome::UnreadableDeviceType: return "unreadable-device-type";
    case Outcome::SystemError: return "system-error";
    default: return zenvar::outcomeWord(*updateOutcome(outcome));
    }
}

std::string resultMessage(const OperationResult& result)
{
    switch (result.outcome) {
    case Outcome::VersionRead: return result.report.version;
    case Outcome::AdapterFound: return "";
    case Outcome::NoAdapter: return result.operation == Operation::Detect ? "" : zenvar::kCannotConnect;
    case Outcome::Interrupted:
        return result.report.transferBegan ? zenvar::kUpdateInterrupted : zenvar::kInterruptedBeforeTransfer;
    case Outcome::UnreadableDeviceType:
    case Outcome::SystemError: return result.errorText;
    default: return zenvar::outcomeMessage(*updateOutcome(result.outcome));
    }
}

}  // namespace station
