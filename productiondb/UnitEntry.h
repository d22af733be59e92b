#pragma once

#include "record/ProductionLog.h"

#include <string>

namespace productiondb {

// One unit's outcome as the database keeps it: the production log's row, with the id
// made at the bench when the outcome was known, the bench's name and the program's
// version.
struct UnitEntry {
    std::string id;  // a random UUID, "1b4e28ba-2fa1-4d3b-a3f5-ef19b1a7c2d4"
    record::UnitRow row;
    std::string station;
    std::string programVersion;
};

// The entry for row at station, with a new id and this program's version.
UnitEntry unitEntry(const record::UnitRow& row, const std::string& station);

// A new random (version 4) UUID in lower case.
std::string newUnitId();

}  // namespace productiondb
