/*
 * Writes unit entries to the database table and reads them back. The insert and the select of
 * whole rows share one column list, so the order of values in insertParameters and the column
 * numbers in storedUpdates must change together with it. Nothing here commits: the sender turns
 * autocommit off and ends each transaction itself.
 */
#include "UnitTable.h"

namespace productiondb {
namespace {

// Standard SQL, so that another server can try it: the select from a one-row table
// inserts nothing when the id is there already.
std::string insertStatement()
{
    return std::string("INSERT INTO ") + kUnitTable + " (" + kUnitColumns +
           ") SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? FROM (VALUES (0)) AS one (x) WHERE NOT EXISTS (SELECT 1 FROM " +
           kUnitTable + " WHERE unit_id = ?)";
}

// Sixteen values for sixteen question marks: fifteen columns in order, then the id again for the
// NOT EXISTS test.
std::vector<SqlValue> insertParameters(const UnitEntry& entry)
{
    const record::UnitRow& row = entry.row;
    return {entry.id,     row.time,        entry.station,   entry.programVersion, row.interface, row.hardwareAddress,
            row.state,    row.version,     row.outcome,     row.exitStatus,       row.message,   row.seconds,
            row.imagePath, row.imageSha256, row.recordPath, entry.id};
}

}  // namespace

UnitInserter::UnitInserter(OdbcConnection& connection)
    : insert_(connection.prepare(insertStatement())),
      find_(connection.prepare(std::string("SELECT unit_id FROM ") + kUnitTable + " WHERE unit_id = ?"))
{
}

bool UnitInserter::insert(const UnitEntry& entry)
{
    insert_.execute(insertParameters(entry));
    // Zero changed rows means the id was stored already, so sending a row again after a lost
    // commit reply adds no second one.
    return insert_.changedRows() > 0;
}

// Lets the sender tell a refused duplicate, which counts as delivered, from a row to set aside.
bool UnitInserter::stored(const std::string& id)
{
    find_.execute({id});
    return find_.fetch();
}

std::vector<UnitEntry> storedUpdates(OdbcConnection& connection, const std::string& hardwareAddress)
{
    // The unit_id keeps the order stable between rows of equal time.
    OdbcStatement select = connection.prepare(std::string("SELECT ") + kUnitColumns + " FROM " + kUnitTable +
                                              " WHERE hardware_address = ? ORDER BY outcome_at, unit_id");
    select.execute({hardwareAddress});
    std::vector<UnitEntry> entries;
    while (select.fetch()) {
        UnitEntry entry;
        record::UnitRow& row = entry.row;
        entry.id = select.text(1);
        row.time = select.moment(2);
        entry.station = select.text(3);
        entry.programVersion = select.text(4);
        row.interface = select.text(5);
        row.hardwareAddress = select.text(6);
        row.state = select.text(7);
        row.version = select.text(8);
        row.outcome = select.text(9);
        row.exitStatus = select.integer(10);
        row.message = select.text(11);
        row.seconds = select.real(12);
        row.imagePath = select.text(13);
        row.imageSha256 = select.text(14);
        row.recordPath = select.text(15);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace productiondb
