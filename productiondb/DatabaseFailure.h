#pragma once

#include <stdexcept>
#include <string>

namespace productiondb {

// Why the database did not take what it was sent.
enum class FailureKind {
    Unreachable,        // no connection: no server there, or it turned the connection away
    LoginRefused,       // the server refused the user or the password
    NoDriver,           // the ODBC driver named cannot be loaded
    UnknownDataSource,  // the driver manager knows no data source of that name
    NoAnswer,           // the server took longer than the time-out
    ConnectionLost,     // a connection that was up broke
    StatementFailed,    // the server refused a statement: no such table, no permission, ...
    RowRefused,         // the row breaks a rule of the table: kept aside, never sent again
    RowUnreadable,      // the row waiting on disk could not be read back: kept aside
};

struct DatabaseFailure {
    FailureKind kind = FailureKind::Unreachable;
    std::string sqlState;  // ODBC's five characters; empty when the failure is not ODBC's
    std::string reason;    // the driver's or the server's own words, its secrets masked
};

// Where a failure came from decides what its state means.
enum class FailureStage { Connecting, Executing };

// What a SQLSTATE at that stage means. connection tells a data source name from a driver.
FailureKind failureKind(const std::string& sqlState, FailureStage stage, const std::string& connection);

// A failure that the rows after it need not wait for: this row alone is refused.
bool refusesOnlyTheRow(const DatabaseFailure& failure);

// How the layer raises a failure of the database; callers above get it from
// initDatabase and history, the sender keeps it in its state.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(DatabaseFailure failure)
        : std::runtime_error(failure.reason), failure_(std::move(failure))
    {
    }
    const DatabaseFailure& failure() const { return failure_; }

private:
    DatabaseFailure failure_;
};

}  // namespace productiondb
