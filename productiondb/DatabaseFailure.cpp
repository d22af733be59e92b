#include "DatabaseFailure.h"

#include "ConnectionString.h"

namespace productiondb {

FailureKind failureKind(const std::string& sqlState, FailureStage stage, const std::string& connection)
{
    const std::string sqlClass = sqlState.substr(0, 2);
    if (sqlState == "HYT00" || sqlState == "HYT01" || sqlState == "57014")
        return FailureKind::NoAnswer;
    if (sqlClass == "28")
        return FailureKind::LoginRefused;
    if (stage == FailureStage::Connecting) {
        if (sqlState == "IM002")
            return namesDataSourceOnly(connection) ? FailureKind::UnknownDataSource : FailureKind::NoDriver;
        // unixODBC says 01000 ("Can't open lib") when a driver's library is missing.
        if (sqlClass == "IM" || sqlState == "01000")
            return FailureKind::NoDriver;
        return FailureKind::Unreachable;
    }
    if (sqlClass == "08")
        return FailureKind::ConnectionLost;
    // Data exceptions and integrity constraint violations: this row's values.
    if (sqlClass == "22" || sqlClass == "23")
        return FailureKind::RowRefused;
    return FailureKind::StatementFailed;
}

bool refusesOnlyTheRow(const DatabaseFailure& failure)
{
    return failure.kind == FailureKind::RowRefused || failure.kind == FailureKind::RowUnreadable;
}

}  // namespace productiondb
