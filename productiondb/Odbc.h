#pragma once

#include "productiondb/DatabaseSettings.h"

#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// The layer's one door to ODBC (unixODBC on Linux, odbc32 on Windows): its handles
// stay in Odbc.cpp, so that nothing else, here or above, includes an ODBC header.
// Every call that fails raises DatabaseError with the diagnostics, secrets masked.
namespace productiondb {

// A parameter of a statement: text (UTF-8), a whole number, a real, a moment (UTC).
using SqlValue = std::variant<std::string, int, double, std::chrono::system_clock::time_point>;

// Told before and after each call that waits for the server, with the longest it may
// take: what a watchdog needs to tell a server that stopped answering.
class CallWatch {
public:
    virtual ~CallWatch() = default;
    virtual void callStarted(std::chrono::seconds limit) = 0;
    virtual void callEnded() = 0;
};

class OdbcStatement;

// Whether two names of the catalogue are the same: catalogues fold case their own way.
bool sameIdentifier(const std::string& a, const std::string& b);

class OdbcConnection {
public:
    // Connects with the settings' login time-out. Raises DatabaseError.
    explicit OdbcConnection(const DatabaseSettings& settings, CallWatch* watch = nullptr);
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // "PostgreSQL", "Microsoft SQL Server", as the driver names the server.
    std::string serverName();

    // Off: statements run in a transaction until commit or rollback.
    void setAutocommit(bool on);
    void commit();
    void rollback() noexcept;

    // Whether the catalogue lists a table or view (type "TABLE" or "VIEW") of that name.
    bool catalogueHas(const std::string& name, const std::string& type);
    // The names of the indexes of a table.
    std::vector<std::string> indexNames(const std::string& table);

    void execute(const std::string& sql);
    OdbcStatement prepare(const std::string& sql);

private:
    friend class OdbcStatement;
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

// A prepared statement, executed as often as needed with new parameters.
class OdbcStatement {
public:
    ~OdbcStatement();
    OdbcStatement(OdbcStatement&&) noexcept;
    OdbcStatement& operator=(OdbcStatement&&) = delete;

    void execute(const std::vector<SqlValue>& parameters);
    // Rows the last execute inserted, updated or deleted.
    long changedRows();
    // The next row of a result; false past the last.
    bool fetch();
    // Column values of the row fetched, from 1; an SQL NULL reads as "", 0 or the epoch.
    std::string text(int column);
    int integer(int column);
    double real(int column);
    std::chrono::system_clock::time_point moment(int column);

private:
    friend class OdbcConnection;
    struct Handle;
    OdbcStatement(OdbcConnection::Handles& connection, std::unique_ptr<Handle> handle);

    OdbcConnection::Handles* connection_;
    std::unique_ptr<Handle> handle_;
};

}  // namespace productiondb
