#pragma once

#include "productiondb/DatabaseFailure.h"
#include "productiondb/DatabaseSettings.h"
#include "productiondb/UnitEntry.h"

#include <string>
#include <vector>

// What the command line asks of the database directly; the line's rows go through
// the Sender (Sender.h) instead. Both raise DatabaseError.
namespace productiondb {

enum class SchemaObjectKind { Table, Index, View };

struct SchemaObject {
    SchemaObjectKind kind = SchemaObjectKind::Table;
    std::string name;
    bool created = false;  // false: it was there, and was left as it is
};

// Makes the table of unit updates, its indexes (hardware address, time) and the view
// of each unit's latest update, those of them that are missing; changes nothing that
// is there. The objects in that order.
std::vector<SchemaObject> initDatabase(const DatabaseSettings& settings);

// Every update of the unit with that hardware address (as the line writes it,
// "aa:bb:cc:dd:ee:ff"), oldest first; empty when the database holds none.
std::vector<UnitEntry> history(const DatabaseSettings& settings, const std::string& hardwareAddress);

}  // namespace productiondb
