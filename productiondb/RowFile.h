#pragma once

#include "productiondb/DatabaseFailure.h"
#include "productiondb/UnitEntry.h"

#include <optional>
#include <string>

namespace productiondb {

// A waiting row as its file in the queue holds it: one JSON object.
std::string rowFileText(const UnitEntry& entry);
// The entry again; nothing when the text is not such a file (cut short, damaged).
std::optional<UnitEntry> rowFromFileText(const std::string& text);

// A row set aside: the text of its file (or what was left of it) with the failure that
// set it aside.
std::string setAsideFileText(const std::string& rowText, const DatabaseFailure& failure);

}  // namespace productiondb
