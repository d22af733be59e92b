/*
 * Drives ODBC's wide-character C interface and turns its failures into DatabaseError. Connecting
 * makes the environment, the connection handle and the link, in that order; a statement is then
 * prepared on it, execute binds the parameters and runs it, and fetch moves to a row that the
 * column getters read. A statement keeps a plain pointer to the connection's handles, so the
 * connection must outlive its statements. Connecting, preparing, executing, fetching, catalogue
 * queries and ending a transaction report to the watch through WatchedCall. Text is UTF-8 for the
 * callers and UTF-16 for the driver.
 */
#include "Odbc.h"

#include "ConnectionString.h"
#include "DatabaseFailure.h"
#include "OdbcHeaders.h"
#include "Utf16Text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace productiondb {
namespace {

// The casts between SQLWCHAR and char16_t rest on this: with a four-byte SQLWCHAR the driver would
// read two characters as one.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC's wide text is UTF-16 on both systems");

// Points into text itself, so the string must stay alive and unchanged for as long as the driver
// uses the pointer.
SQLWCHAR* wide(std::u16string& text)
{
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

// The driver's messages put line breaks and tabs inside a sentence.
std::string oneLine(std::string text)
{
    std::string line;
    for (const char c : text) {
        const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        if (blank) {
            // A run of blanks becomes one space, and leading blanks vanish because line is still
            // empty: "\n a\t\tb " gives "a b ", and the loop below takes the last space off.
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

// Every diagnostic record of a handle: the first one's state, and all their texts.
DatabaseFailure diagnostics(SQLSMALLINT type, SQLHANDLE handle, FailureStage stage, const std::string& connection)
{
    DatabaseFailure failure;
    std::array<SQLWCHAR, 6> state{};
    std::array<SQLWCHAR, 2048> message{};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Records count from 1, and the call stops succeeding past the last one. A message too long
    // for the buffer still succeeds, with its full length in length; the clamp below then keeps
    // the 2047 characters that fit.
    for (SQLSMALLINT record = 1; SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, record, state.data(), &native, message.data(),
                                                            SQLSMALLINT(message.size()), &length));
         ++record) {
        const std::string text =
            oneLine(utf8Text(std::u16string(reinterpret_cast<const char16_t*>(message.data()),
                                            std::min<std::size_t>(std::size_t(std::max<SQLSMALLINT>(length, 0)), message.size() - 1))));
        if (failure.sqlState.empty())
            failure.sqlState = utf8Text(std::u16string(reinterpret_cast<const char16_t*>(state.data()), 5));
        if (!text.empty() && failure.reason.find(text) == std::string::npos)
            failure.reason += (failure.reason.empty() ? "" : "; ") + text;
    }
    if (failure.reason.empty())
        failure.reason = "the ODBC driver gave no reason";
    failure.kind = failureKind(failure.sqlState, stage, connection);
    // Masked only once all the records are joined, and before the text can leave in an exception.
    failure.reason = withoutSecrets(failure.reason, connection);
    return failure;
}

// A failure that ODBC did not describe: a handle it could not make.
[[noreturn]] void failWithout(const std::string& what)
{
    throw DatabaseError(DatabaseFailure{FailureKind::StatementFailed, "", what});
}

// Reports a call that waits for the server to the watch, for as long as it runs.
class WatchedCall {
public:
    WatchedCall(CallWatch* watch, std::chrono::seconds limit) : watch_(watch)
    {
        if (watch_ != nullptr)
            watch_->callStarted(limit);
    }
    // Runs while an exception unwinds too, so a call that raises is still reported as ended.
    ~WatchedCall()
    {
        if (watch_ != nullptr)
            watch_->callEnded();
    }
    WatchedCall(const WatchedCall&) = delete;
    WatchedCall& operator=(const WatchedCall&) = delete;

private:
    CallWatch* watch_;
};

SQL_TIMESTAMP_STRUCT timestampOf(std::chrono::system_clock::time_point moment)
{
    using namespace std::chrono;
    // floor, not a cast, so that moments before 1970 round to the earlier day: one millisecond
    // before the epoch becomes 1969-12-31 23:59:59.999 instead of a negative time of day.
    const auto milliseconds = floor<std::chrono::milliseconds>(moment);
    const auto day = floor<days>(milliseconds);
    const year_month_day date(day);
    const hh_mm_ss time(milliseconds - day);
    SQL_TIMESTAMP_STRUCT stamp{};
    stamp.year = SQLSMALLINT(int(date.year()));
    stamp.month = SQLUSMALLINT(unsigned(date.month()));
    stamp.day = SQLUSMALLINT(unsigned(date.day()));
    stamp.hour = SQLUSMALLINT(time.hours().count());
    stamp.minute = SQLUSMALLINT(time.minutes().count());
    stamp.second = SQLUSMALLINT(time.seconds().count());
    stamp.fraction = SQLUINTEGER(time.subseconds().count() * 1000000);  // in nanoseconds
    return stamp;
}

// The reverse of timestampOf, reading the stamp as UTC. Anything finer than a millisecond is cut
// off: a fraction of 123456789 nanoseconds gives 123 milliseconds.
std::chrono::system_clock::time_point momentOf(const SQL_TIMESTAMP_STRUCT& stamp)
{
    using namespace std::chrono;
    const sys_days day = year_month_day(year(stamp.year), month(stamp.month), std::chrono::day(stamp.day));
    return time_point_cast<system_clock::duration>(day + hours(stamp.hour) + minutes(stamp.minute) +
                                                   seconds(stamp.second) +
                                                   milliseconds(stamp.fraction / 1000000));
}

}  // namespace

// Compares byte by byte with the C locale's tolower, so "Orders" equals "ORDERS". The sizes go
// first because std::equal would otherwise read past a shorter b. The casts matter too: tolower is
// undefined for a negative char.
bool sameIdentifier(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

struct OdbcConnection::Handles {
    std::string connection;  // for masking what the driver says
    std::chrono::seconds queryTimeout{};
    CallWatch* watch = nullptr;
    SQLHENV environment = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;

    // ODBC wants the link closed before its handle is freed, and that handle freed before the
    // environment. Each step has its own test because this also runs when the connection's
    // constructor raises halfway, with only some of the handles made.
    ~Handles()
    {
        if (connected)
            SQLDisconnect(dbc);
        if (dbc != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (environment != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, environment);
    }

    // Must come right after the call that failed: the next call on the same handle replaces its
    // diagnostics.
    [[noreturn]] void fail(SQLSMALLINT type, SQLHANDLE handle, FailureStage stage) const
    {
        throw DatabaseError(diagnostics(type, handle, stage, connection));
    }

    // Success with a warning passes. SQL_NO_DATA counts as a failure here, so callers for whom it
    // is a normal answer test for it first.
    void check(SQLRETURN result, SQLSMALLINT type, SQLHANDLE handle) const
    {
        if (!SQL_SUCCEEDED(result))
            fail(type, handle, FailureStage::Executing);
    }

    // A statement handle with the query time-out; freed by the caller.
    SQLHSTMT newStatement() const
    {
        SQLHSTMT statement = SQL_NULL_HSTMT;
        // With no statement handle made, the diagnostics are on the connection it was asked of.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement)))
            fail(SQL_HANDLE_DBC, dbc, FailureStage::Executing);
        // Drivers that cannot take a time-out keep their own; the watch still sees the wait.
        SQLSetStmtAttrW(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(queryTimeout.count())), 0);
        return statement;
    }
};

struct OdbcStatement::Handle {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    // What the bound parameters point at, kept until the next execute.
    std::vector<std::u16string> texts;
    std::vector<SQL_TIMESTAMP_STRUCT> stamps;
    std::vector<int> integers;
    std::vector<double> reals;
    // One entry for each parameter, whatever its type, since the driver reads it at execute time.
    // It matters for text, where it is the size in bytes; for numbers and stamps the driver knows
    // the size from the C type.
    std::vector<SQLLEN> lengths;

    ~Handle()
    {
        if (statement != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
};

OdbcConnection::OdbcConnection(const DatabaseSettings& settings, CallWatch* watch) : handles_(std::make_unique<Handles>())
{
    Handles& h = *handles_;
    h.connection = settings.connection;
    h.queryTimeout = settings.queryTimeout;
    h.watch = watch;
    // No handle exists yet that could be asked for diagnostics, hence the fixed text.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.environment)))
        failWithout("the ODBC driver manager cannot be used");
    // Has to be set before a connection handle can be made from this environment. The number
    // itself travels in the pointer argument, as do the time-outs below.
    SQLSetEnvAttr(h.environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, h.environment, &h.dbc)))
        h.fail(SQL_HANDLE_ENV, h.environment, FailureStage::Connecting);
    const auto loginSeconds = reinterpret_cast<SQLPOINTER>(SQLULEN(settings.loginTimeout.count()));
    // The login time-out only works if set before connecting. Results are not checked: a driver
    // that does not support these attributes still gets to connect.
    SQLSetConnectAttrW(h.dbc, SQL_ATTR_LOGIN_TIMEOUT, loginSeconds, 0);
    SQLSetConnectAttrW(h.dbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(settings.queryTimeout.count())), 0);
    std::u16string text = utf16Text(settings.connection);
    const WatchedCall call(watch, settings.loginTimeout);
    const SQLRETURN result =
        SQLDriverConnectW(h.dbc, nullptr, wide(text), SQLSMALLINT(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(result))
        h.fail(SQL_HANDLE_DBC, h.dbc, FailureStage::Connecting);
    // Set only after success, so that the destructor does not disconnect a link that never came
    // up.
    h.connected = true;
}

// Defaulted here, where Handles is complete: unique_ptr needs the whole type to delete it.
OdbcConnection::~OdbcConnection() = default;

std::string OdbcConnection::serverName()
{
    std::array<SQLWCHAR, 256> name{};
    SQLSMALLINT length = 0;
    // This call counts in bytes, not characters: "PostgreSQL" reports 20, which the division below
    // turns into 10. The clamp covers a name longer than the buffer, whose full length is reported
    // all the same.
    handles_->check(SQLGetInfoW(handles_->dbc, SQL_DBMS_NAME, name.data(), SQLSMALLINT(sizeof name), &length),
                    SQL_HANDLE_DBC, handles_->dbc);
    return utf8Text(std::u16string(reinterpret_cast<const char16_t*>(name.data()),
                                   std::min<std::size_t>(std::size_t(length) / sizeof(SQLWCHAR), name.size() - 1)));
}

void OdbcConnection::setAutocommit(bool on)
{
    // Switching it back on while a transaction is open commits that transaction.
    const auto value = reinterpret_cast<SQLPOINTER>(SQLULEN(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF));
    handles_->check(SQLSetConnectAttrW(handles_->dbc, SQL_ATTR_AUTOCOMMIT, value, 0), SQL_HANDLE_DBC, handles_->dbc);
}

void OdbcConnection::commit()
{
    const WatchedCall call(handles_->watch, handles_->queryTimeout);
    handles_->check(SQLEndTran(SQL_HANDLE_DBC, handles_->dbc, SQL_COMMIT), SQL_HANDLE_DBC, handles_->dbc);
}

// Drops the result instead of raising, so it can be used while another failure is being handled.
// As it is noexcept, a watch that throws here ends the program.
void OdbcConnection::rollback() noexcept
{
    const WatchedCall call(handles_->watch, handles_->queryTimeout);
    SQLEndTran(SQL_HANDLE_DBC, handles_->dbc, SQL_ROLLBACK);
}

bool OdbcConnection::catalogueHas(const std::string& name, const std::string& type)
{
    // The owner exists before the ODBC handle does, so the handle is freed on every way out,
    // exceptions included.
    OdbcStatement statement(*handles_, std::make_unique<OdbcStatement::Handle>());
    SQLHSTMT handle = statement.handle_->statement = handles_->newStatement();
    std::u16string table = utf16Text(name);
    std::u16string types = utf16Text(type);
    // Lives until the method returns, so the reports of fetch nest inside this one: the watch sees
    // a second start before the first end.
    const WatchedCall call(handles_->watch, handles_->queryTimeout);
    handles_->check(SQLTablesW(handle, nullptr, 0, nullptr, 0, wide(table), SQLSMALLINT(table.size()), wide(types),
                               SQLSMALLINT(types.size())),
                    SQL_HANDLE_STMT, handle);
    while (statement.fetch()) {
        // The name is a pattern to the catalogue ('_' stands for any character): only
        // this name counts.
        if (sameIdentifier(statement.text(3), name))
            return true;
    }
    return false;
}

std::vector<std::string> OdbcConnection::indexNames(const std::string& table)
{
    OdbcStatement statement(*handles_, std::make_unique<OdbcStatement::Handle>());
    SQLHSTMT handle = statement.handle_->statement = handles_->newStatement();
    std::u16string name = utf16Text(table);
    const WatchedCall call(handles_->watch, handles_->queryTimeout);
    handles_->check(SQLStatisticsW(handle, nullptr, 0, nullptr, 0, wide(name), SQLSMALLINT(name.size()), SQL_INDEX_ALL,
                                   SQL_QUICK),
                    SQL_HANDLE_STMT, handle);
    std::vector<std::string> names;
    while (statement.fetch()) {
        const std::string index = statement.text(6);  // INDEX_NAME; empty for the table's own statistics
        // The catalogue gives one row for each column of an index, sorted so that rows of one
        // index adjoin. Comparing with the last name is therefore enough: rows A, A, B give A, B.
        if (!index.empty() && (names.empty() || names.back() != index))
            names.push_back(index);
    }
    return names;
}

void OdbcConnection::execute(const std::string& sql)
{
    // The statement is a temporary that is freed at the end of this line, so rows that sql returns
    // cannot be read.
    prepare(sql).execute({});
}

OdbcStatement OdbcConnection::prepare(const std::string& sql)
{
    auto handle = std::make_unique<OdbcStatement::Handle>();
    handle->statement = handles_->newStatement();
    std::u16string text = utf16Text(sql);
    const WatchedCall call(handles_->watch, handles_->queryTimeout);
    handles_->check(SQLPrepareW(handle->statement, wide(text), SQLINTEGER(text.size())), SQL_HANDLE_STMT, handle->statement);
    return OdbcStatement(*handles_, std::move(handle));
}

OdbcStatement::OdbcStatement(OdbcConnection::Handles& connection, std::unique_ptr<Handle> handle)
    : connection_(&connection), handle_(std::move(handle))
{
}

OdbcStatement::OdbcStatement(OdbcStatement&&) noexcept = default;
OdbcStatement::~OdbcStatement() = default;

void OdbcStatement::execute(const std::vector<SqlValue>& parameters)
{
    Handle& h = *handle_;
    // An open cursor from the last run would make the driver refuse another execute. The old
    // bindings go before the vectors they point into are cleared.
    SQLFreeStmt(h.statement, SQL_CLOSE);
    SQLFreeStmt(h.statement, SQL_RESET_PARAMS);
    h.texts.clear();
    h.stamps.clear();
    h.integers.clear();
    h.reals.clear();
    h.lengths.clear();
    // Reserved whole first: the driver keeps pointers into these until the execute.
    h.texts.reserve(parameters.size());
    h.stamps.reserve(parameters.size());
    h.integers.reserve(parameters.size());
    h.reals.reserve(parameters.size());
    h.lengths.reserve(parameters.size());
    for (std::size_t index = 0; index < parameters.size(); ++index) {
        const auto number = SQLUSMALLINT(index + 1);
        SQLRETURN bound = SQL_SUCCESS;
        if (const auto* text = std::get_if<std::string>(&parameters[index])) {
            // A short string keeps its characters inside the string object, so if the vector moved
            // its elements even this pointer would dangle.
            std::u16string& value = h.texts.emplace_back(utf16Text(*text));
            // The length is in bytes, the column size below in characters: "abc" gives 6 and 3.
            // Empty text keeps length 0, so it arrives as an empty string and not as NULL, but
            // claims size 1 because drivers may refuse a size of zero.
            SQLLEN& length = h.lengths.emplace_back(SQLLEN(value.size() * sizeof(SQLWCHAR)));
            bound = SQLBindParameter(h.statement, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                     std::max<SQLULEN>(value.size(), 1), 0, wide(value), length, &length);
        } else if (const auto* integer = std::get_if<int>(&parameters[index])) {
            int& value = h.integers.emplace_back(*integer);
            SQLLEN& length = h.lengths.emplace_back(0);
            bound = SQLBindParameter(h.statement, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &value, 0,
                                     &length);
        } else if (const auto* real = std::get_if<double>(&parameters[index])) {
            double& value = h.reals.emplace_back(*real);
            SQLLEN& length = h.lengths.emplace_back(0);
            bound = SQLBindParameter(h.statement, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &value, 0,
                                     &length);
        } else {
            SQL_TIMESTAMP_STRUCT& value =
                h.stamps.emplace_back(timestampOf(std::get<std::chrono::system_clock::time_point>(parameters[index])));
            SQLLEN& length = h.lengths.emplace_back(SQLLEN(sizeof value));
            // "yyyy-mm-dd hh:mm:ss.fff": 23 characters, 3 digits of a second.
            bound = SQLBindParameter(h.statement, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23,
                                     3, &value, 0, &length);
        }
        connection_->check(bound, SQL_HANDLE_STMT, h.statement);
    }
    const WatchedCall call(connection_->watch, connection_->queryTimeout);
    const SQLRETURN result = SQLExecute(h.statement);
    // SQL_NO_DATA: a statement that changed no row, which is no failure.
    if (result != SQL_NO_DATA)
        connection_->check(result, SQL_HANDLE_STMT, h.statement);
}

long OdbcStatement::changedRows()
{
    SQLLEN rows = 0;
    connection_->check(SQLRowCount(handle_->statement, &rows), SQL_HANDLE_STMT, handle_->statement);
    return long(rows);
}

bool OdbcStatement::fetch()
{
    const WatchedCall call(connection_->watch, connection_->queryTimeout);
    const SQLRETURN result = SQLFetch(handle_->statement);
    // Tested before check, which would raise the end of the rows as a failure.
    if (result == SQL_NO_DATA)
        return false;
    connection_->check(result, SQL_HANDLE_STMT, handle_->statement);
    return true;
}

std::string OdbcStatement::text(int column)
{
    std::u16string value;
    std::array<SQLWCHAR, 512> piece{};
    // Each SQLGetData goes on where the last one stopped. A piece holds 511 characters and a zero,
    // so a value of 1200 arrives as 511, 511 and 178: the first two calls return success with a
    // warning, the last plain success, which ends the loop. On an error length stays 0 or is no
    // NULL mark, and check raises.
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN result =
            SQLGetData(handle_->statement, SQLUSMALLINT(column), SQL_C_WCHAR, piece.data(), SQLLEN(sizeof piece), &length);
        if (result == SQL_NO_DATA || length == SQL_NULL_DATA)
            break;
        connection_->check(result, SQL_HANDLE_STMT, handle_->statement);
        // A piece that did not fit fills the buffer but for its terminating zero.
        const std::size_t characters = (length == SQL_NO_TOTAL || std::size_t(length) >= sizeof piece)
                                           ? piece.size() - 1
                                           : std::size_t(length) / sizeof(SQLWCHAR);
        value.append(reinterpret_cast<const char16_t*>(piece.data()), characters);
        if (result == SQL_SUCCESS)
            break;
    }
    // Converted only when whole, since a surrogate pair may be split between two pieces.
    return utf8Text(value);
}

int OdbcStatement::integer(int column)
{
    SQLINTEGER value = 0;
    SQLLEN length = 0;
    connection_->check(SQLGetData(handle_->statement, SQLUSMALLINT(column), SQL_C_SLONG, &value, 0, &length),
                       SQL_HANDLE_STMT, handle_->statement);
    return length == SQL_NULL_DATA ? 0 : int(value);
}

double OdbcStatement::real(int column)
{
    double value = 0;
    SQLLEN length = 0;
    connection_->check(SQLGetData(handle_->statement, SQLUSMALLINT(column), SQL_C_DOUBLE, &value, 0, &length),
                       SQL_HANDLE_STMT, handle_->statement);
    return length == SQL_NULL_DATA ? 0 : value;
}

std::chrono::system_clock::time_point OdbcStatement::moment(int column)
{
    SQL_TIMESTAMP_STRUCT stamp{};
    SQLLEN length = 0;
    connection_->check(SQLGetData(handle_->statement, SQLUSMALLINT(column), SQL_C_TYPE_TIMESTAMP, &stamp, 0, &length),
                       SQL_HANDLE_STMT, handle_->statement);
    // A stamp left at zeros has month 0, which is no date, so NULL must not reach momentOf.
    return length == SQL_NULL_DATA ? std::chrono::system_clock::time_point{} : momentOf(stamp);
}

}  // namespace productiondb
