#pragma once

#include "productiondb/Odbc.h"
#include "productiondb/UnitEntry.h"

#include <string>
#include <vector>

// The table of unit updates as the statements name it: one place for its names and
// its columns, so that the schema, the insert and the history agree.
namespace productiondb {

inline constexpr char kUnitTable[] = "zenvar_unit_updates";
inline constexpr char kLatestView[] = "zenvar_unit_latest";
inline constexpr char kAddressIndex[] = "zenvar_unit_updates_hardware_address";
inline constexpr char kTimeIndex[] = "zenvar_unit_updates_outcome_at";

// The columns, in the order the statements list them.
inline constexpr char kUnitColumns[] =
    "unit_id, outcome_at, station, program_version, place, hardware_address, found_state, found_version, outcome, "
    "exit_status, message, duration_seconds, image_path, image_sha256, record_path";

// Inserts entries unless a row of the same id is there already: a row sent again
// after a lost answer or a crash is not stored twice.
class UnitInserter {
public:
    explicit UnitInserter(OdbcConnection& connection);

    // Whether the row went in (false: it was there already). Raises DatabaseError.
    bool insert(const UnitEntry& entry);
    // Whether a row of that id is stored.
    bool stored(const std::string& id);

private:
    OdbcStatement insert_;
    OdbcStatement find_;
};

// Every stored row of the unit with that hardware address, oldest first.
std::vector<UnitEntry> storedUpdates(OdbcConnection& connection, const std::string& hardwareAddress);

}  // namespace productiondb
