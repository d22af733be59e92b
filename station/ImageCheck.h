#pragma once

#include "station/OperationResult.h"

#include <optional>
#include <string>

namespace station {

// A line's image, looked at before any unit is touched: when it cannot be opened,
// the result a single update would end with (status 3, the file refused at its
// opening and why); nothing when it opens. Its size and device byte are checked
// against each unit, as a single update checks them.
std::optional<OperationResult> imageFileRefusal(const std::string& imagePath);

}  // namespace station
