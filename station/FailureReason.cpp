#include "station/FailureReason.h"

namespace station {

std::string failureReason(const OperationResult& result, bool checksumWrong)
{
    if (result.outcome == "transfer-failed")
        return checksumWrong ? "checksum error" : "no reply";
    if (result.outcome == "no-adapter")
        return "no adapter answered";
    if (result.outcome == "unsupported-device" || result.outcome == "unreadable-device-type")
        return "unsupported device";
    if (result.outcome == "interrupted")
        return "interrupted";
    if (result.status == kFileRefused)
        return "firmware file refused";
    // A phrase before ", cycle power": "Socket Error # 19: No such device".
    std::string reason = record::oneLine(result.message);
    if (reason.ends_with('.'))
        reason.pop_back();
    return reason;
}

}  // namespace station
