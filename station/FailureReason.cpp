#include "station/FailureReason.h"

namespace station {

std::string failureReason(const OperationResult& result, bool checksumWrong)
{
    if (result.outcome == Outcome::TransferFailed)
        return checksumWrong ? "checksum error" : "no reply";
    if (result.outcome == Outcome::NoAdapter)
        return "no adapter answered";
    if (result.outcome == Outcome::UnsupportedDevice || result.outcome == Outcome::UnreadableDeviceType)
        return "unsupported device";
    if (result.outcome == Outcome::Interrupted)
        return "interrupted";
    if (result.status == kFileRefused)
        return "firmware file refused";
    // A phrase before ", cycle power": "Socket Error # 19: No such device".
    std::string reason = record::oneLine(resultMessage(result));
    if (reason.ends_with('.'))
        reason.pop_back();
    return reason;
}

}  // namespace station
