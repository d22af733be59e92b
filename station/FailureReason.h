#pragma once

#include "station/OperationResult.h"

#include <string>

namespace station {

// Why a unit was not updated, in a few words for a place's row: "checksum error",
// "no reply", "no adapter answered", "firmware file refused", or the system's error
// on one line without its full stop ("Socket Error # 19: No such device").
// checksumWrong: the adapter reported a wrong checksum.
std::string failureReason(const OperationResult& result, bool checksumWrong);

}  // namespace station
