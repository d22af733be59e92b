/*
 * Runs the two commands that work on the shared database, one making its schema objects and one
 * listing a unit's updates, and turns what comes back into plain text or JSON lines. Each command
 * makes a single productiondb call inside a try block and prints only after that call has
 * returned, so a failed call leaves nothing on out. A DatabaseError takes one common path to a
 * message on err and kSystemError. The address check is exported because the command-line parser
 * applies it before a history request gets here.
 */
#include "DatabaseCommands.h"

#include "ExitStatus.h"
#include "JsonLine.h"
#include "productiondb/ConnectionString.h"
#include "productiondb/Database.h"
#include "productiondb/RowJson.h"
#include "record/RecordTime.h"

#include <algorithm>
#include <cctype>

namespace flash {
namespace {

using productiondb::FailureKind;

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// kind added later. The return after it serves a value that matches no case.
const char* failureWords(FailureKind kind)
{
    switch (kind) {
    case FailureKind::Unreachable:
        return "server unreachable";
    case FailureKind::LoginRefused:
        return "login refused";
    case FailureKind::NoDriver:
        return "ODBC driver missing";
    case FailureKind::UnknownDataSource:
        return "unknown ODBC data source";
    case FailureKind::NoAnswer:
        return "no answer from the server";
    case FailureKind::ConnectionLost:
        return "connection lost";
    case FailureKind::StatementFailed:
        return "the server refused the statement";
    case FailureKind::RowRefused:
        return "row refused";
    case FailureKind::RowUnreadable:
        return "row unreadable";
    }
    return "failed";
}

const char* kindWord(productiondb::SchemaObjectKind kind)
{
    switch (kind) {
    case productiondb::SchemaObjectKind::Table:
        return "table";
    case productiondb::SchemaObjectKind::Index:
        return "index";
    case productiondb::SchemaObjectKind::View:
        return "view";
    }
    return "";
}

// Both commands return this result as it stands, so they report a database failure in the same
// words and with the same status. The connection string is masked first because it may hold a
// password.
int databaseFailed(const DatabaseRequest& database, const productiondb::DatabaseError& error, std::ostream& err)
{
    err << "zenvar-flash: database " << productiondb::maskedConnectionString(database.connection) << ": "
        << databaseFailureText(error.failure()) << "\n";
    return kSystemError;
}

// What the unit ran before: "bootloader", "firmware 10.00.FE", or "-" when nothing answered.
std::string ranBefore(const record::UnitRow& row)
{
    if (row.state.empty())
        return "-";
    return row.version.empty() ? row.state : row.state + " " + row.version;
}

// Turns all rows into text before printing any, header included, because a column's width is known
// only once its longest cell has been seen.
void printTable(const std::vector<productiondb::UnitEntry>& updates, std::ostream& out)
{
    std::vector<std::vector<std::string>> rows{
        {"time", "station", "place", "before", "outcome", "message", "image", "sha256", "record"}};
    for (const productiondb::UnitEntry& entry : updates) {
        const record::UnitRow& row = entry.row;
        // The cells must stay in the order of the header above. An empty interface, message or
        // record path becomes a dash, so that a gap is not mistaken for a shifted column.
        rows.push_back({record::utcText(row.time, record::UtcStyle::Iso8601), entry.station,
                        row.interface.empty() ? "-" : row.interface, ranBefore(row), row.outcome,
                        row.message.empty() ? "-" : row.message, row.imagePath, row.imageSha256,
                        row.recordPath.empty() ? "-" : row.recordPath});
    }
    // Sized by the header row, so a row with more cells than the header would index past the end.
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    // Each cell but the last is padded to its column's width plus two spaces: a cell of 4
    // characters in a column 20 wide is followed by 18 spaces. The last cell gets none, so lines
    // carry no padding at their end.
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            if (column + 1 < row.size())
                line += std::string(widths[column] - row[column].size() + 2, ' ');
        }
        out << line << "\n";
    }
}

}  // namespace

// Reads the text in groups of three characters: positions 2, 5, 8, 11 and 14 must hold the same
// separator, the others hexadecimal digits. "AA-BB-CC-DD-EE-FF" gives "aa:bb:cc:dd:ee:ff", while
// "aa:bb-cc:dd:ee:ff" is refused at position 5 because it mixes separators.
std::optional<std::string> normalHardwareAddress(const std::string& text)
{
    // The length is checked first, which makes reading position 2 below valid for short and empty
    // input.
    if (text.size() != 17)
        return std::nullopt;
    const char separator = text[2];
    if (separator != ':' && separator != '-')
        return std::nullopt;
    std::string address;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (at % 3 == 2) {
            if (c != separator)
                return std::nullopt;
            address += ':';
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            // The casts matter: the character functions of <cctype> are undefined for a negative
            // char, which a byte outside ASCII can be.
            address += char(std::tolower(static_cast<unsigned char>(c)));
        } else {
            return std::nullopt;
        }
    }
    return address;
}

std::string databaseFailureText(const productiondb::DatabaseFailure& failure)
{
    const std::string words = failureWords(failure.kind);
    // The colon is added only with a reason, so the text does not end in a bare one.
    return failure.reason.empty() ? words : words + ": " + failure.reason;
}

int runInitDatabase(const DatabaseRequest& database, const OutputChoice& output, std::ostream& out, std::ostream& err)
{
    std::vector<productiondb::SchemaObject> objects;
    try {
        objects = productiondb::initDatabase({database.connection});
    } catch (const productiondb::DatabaseError& error) {
        return databaseFailed(database, error, err);
    }
    if (output.json) {
        // Both start as arrays so that an empty list prints as [] and not as null, for example
        // created when every object was already there.
        nlohmann::ordered_json created = nlohmann::ordered_json::array();
        nlohmann::ordered_json present = nlohmann::ordered_json::array();
        for (const auto& object : objects)
            (object.created ? created : present).push_back(object.name);
        out << jsonLine({{"operation", "init-database"},
                         {"exitStatus", int(kSuccess)},
                         {"database", productiondb::maskedConnectionString(database.connection)},
                         {"created", created},
                         {"present", present}})
            << "\n";
        return kSuccess;
    }
    for (const auto& object : objects)
        out << kindWord(object.kind) << " " << object.name << ": " << (object.created ? "created" : "already there") << "\n";
    return kSuccess;
}

int runHistory(const DatabaseRequest& database, const OutputChoice& output, std::ostream& out, std::ostream& err)
{
    std::vector<productiondb::UnitEntry> updates;
    try {
        updates = productiondb::history({database.connection}, database.hardwareAddress);
    } catch (const productiondb::DatabaseError& error) {
        return databaseFailed(database, error, err);
    }
    // An empty history is no database error, so it has a status of its own. The message goes to
    // err with --json too, and out stays empty.
    if (updates.empty()) {
        err << "zenvar-flash: the database holds no update of unit " << database.hardwareAddress << "\n";
        return kUnitUnknown;
    }
    if (!output.json) {
        printTable(updates, out);
        return kSuccess;
    }
    // One object for each update, each on its own line. The ordered type keeps members as
    // inserted, so time and station come first, then the row's members, then id and
    // programVersion.
    for (const productiondb::UnitEntry& entry : updates) {
        nlohmann::ordered_json line;
        line["time"] = record::utcText(entry.row.time, record::UtcStyle::Iso8601);
        line["station"] = entry.station;
        productiondb::addRowMembers(line, entry.row);
        line["id"] = entry.id;
        line["programVersion"] = entry.programVersion;
        out << jsonLine(line) << "\n";
    }
    return kSuccess;
}

}  // namespace flash
