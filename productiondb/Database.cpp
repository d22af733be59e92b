#include "Database.h"

#include "Odbc.h"
#include "UnitTable.h"

#include <algorithm>
#include <cctype>

namespace productiondb {
namespace {

// Standard SQL but for the moment's type: SQL Server's TIMESTAMP is a row version,
// its moment is DATETIME2.
std::string momentType(const std::string& serverName)
{
    std::string name = serverName;
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return name.find("sql server") != std::string::npos ? "DATETIME2(3)" : "TIMESTAMP(3)";
}

// NATIONAL CHARACTER VARYING holds any text (Unicode on SQL Server too); the short
// words the program writes itself are plain CHARACTER VARYING.
std::string createTable(const std::string& serverName)
{
    return std::string("CREATE TABLE ") + kUnitTable +
           " ("
           "unit_id CHARACTER(36) NOT NULL PRIMARY KEY, "
           "outcome_at " + momentType(serverName) + " NOT NULL, "
           "station NATIONAL CHARACTER VARYING(255) NOT NULL, "
           "program_version CHARACTER VARYING(50) NOT NULL, "
           "place NATIONAL CHARACTER VARYING(255) NOT NULL, "
           "hardware_address CHARACTER VARYING(17) NOT NULL, "
           "found_state CHARACTER VARYING(20) NOT NULL, "
           "found_version NATIONAL CHARACTER VARYING(100) NOT NULL, "
           "outcome CHARACTER VARYING(20) NOT NULL, "
           "exit_status INTEGER NOT NULL, "
           "message NATIONAL CHARACTER VARYING(4000) NOT NULL, "
           "duration_seconds DOUBLE PRECISION NOT NULL, "
           "image_path NATIONAL CHARACTER VARYING(4000) NOT NULL, "
           "image_sha256 CHARACTER VARYING(64) NOT NULL, "
           "record_path NATIONAL CHARACTER VARYING(4000) NOT NULL)";
}

// A unit's latest update: none later of the same unit (the id decides a tie).
std::string createView()
{
    std::string columns;
    for (std::string rest = kUnitColumns; !rest.empty();) {
        const auto comma = rest.find(", ");
        columns += (columns.empty() ? "u." : ", u.") + rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 2);
    }
    return std::string("CREATE VIEW ") + kLatestView + " AS SELECT " + columns + " FROM " + kUnitTable +
           " u WHERE u.hardware_address <> '' AND NOT EXISTS (SELECT 1 FROM " + kUnitTable +
           " later WHERE later.hardware_address = u.hardware_address AND (later.outcome_at > u.outcome_at OR "
           "(later.outcome_at = u.outcome_at AND later.unit_id > u.unit_id)))";
}

bool hasIndex(const std::vector<std::string>& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& present) { return sameIdentifier(present, name); });
}

}  // namespace

std::vector<SchemaObject> initDatabase(const DatabaseSettings& settings)
{
    OdbcConnection connection(settings);
    std::vector<SchemaObject> objects;
    const auto make = [&](SchemaObjectKind kind, const std::string& name, bool present, const std::string& sql) {
        if (!present)
            connection.execute(sql);
        objects.push_back(SchemaObject{kind, name, !present});
    };
    make(SchemaObjectKind::Table, kUnitTable, connection.catalogueHas(kUnitTable, "TABLE"),
         createTable(connection.serverName()));
    const std::vector<std::string> indexes = connection.indexNames(kUnitTable);
    make(SchemaObjectKind::Index, kAddressIndex, hasIndex(indexes, kAddressIndex),
         std::string("CREATE INDEX ") + kAddressIndex + " ON " + kUnitTable + " (hardware_address)");
    make(SchemaObjectKind::Index, kTimeIndex, hasIndex(indexes, kTimeIndex),
         std::string("CREATE INDEX ") + kTimeIndex + " ON " + kUnitTable + " (outcome_at)");
    make(SchemaObjectKind::View, kLatestView, connection.catalogueHas(kLatestView, "VIEW"), createView());
    return objects;
}

std::vector<UnitEntry> history(const DatabaseSettings& settings, const std::string& hardwareAddress)
{
    OdbcConnection connection(settings);
    return storedUpdates(connection, hardwareAddress);
}

}  // namespace productiondb
