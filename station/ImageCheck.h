#pragma once

#include "station/OperationResult.h"

#include <optional>
#include <string>

namespace station {

// What follows a refused image's message, as a single update says it:
// "FILE.ZNVF: No such file or directory."
std::string imageFileDetail(const std::string& imagePath, const std::string& problem);

// A line's image, looked at before any unit is touched: when it cannot be opened,
// the result a single update would end with (status 3, "File open error." and which
// file and why); nothing when it opens. Its size and device byte are checked against
// each unit, as a single update checks them.
std::optional<OperationResult> imageFileRefusal(const std::string& imagePath);

}  // namespace station
