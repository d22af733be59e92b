// init-database and history against a real PostgreSQL, and the failures of a
// connection as ODBC reports them.

#include "support/DatabaseFixture.h"
#include "support/SampleRows.h"
#include "productiondb/Database.h"
#include "productiondb/RowFile.h"
#include "productiondb/Sender.h"
#include "support/TestSupport.h"

namespace {

using namespace productiondb;

std::vector<std::string> lines(const std::string& text)
{
    return textLines(text);
}

// Runs initDatabase three times on one database: empty, with one index missing, and complete. The
// answer lists the same four objects in the same order each time, and the created flag tells which
// of them that call made.
TEST_F(DatabaseTest, InitDatabaseMakesWhatIsMissingAndLeavesWhatIsThere)
{
    const std::vector<SchemaObject> first = initDatabase({connection});
    ASSERT_EQ(first.size(), 4u);
    const std::vector<std::pair<SchemaObjectKind, std::string>> expected{
        {SchemaObjectKind::Table, "zenvar_unit_updates"},
        {SchemaObjectKind::Index, "zenvar_unit_updates_hardware_address"},
        {SchemaObjectKind::Index, "zenvar_unit_updates_outcome_at"},
        {SchemaObjectKind::View, "zenvar_unit_latest"},
    };
    for (std::size_t at = 0; at < expected.size(); ++at) {
        EXPECT_EQ(first[at].kind, expected[at].first);
        EXPECT_EQ(first[at].name, expected[at].second);
        EXPECT_TRUE(first[at].created) << first[at].name;
    }
    // The primary key's index comes with the table, so PostgreSQL lists three indexes where
    // initDatabase reports two.
    EXPECT_EQ(lines(server().psql(database, "SELECT indexname FROM pg_indexes WHERE tablename = 'zenvar_unit_updates' "
                                            "ORDER BY indexname")),
              (std::vector<std::string>{"zenvar_unit_updates_hardware_address", "zenvar_unit_updates_outcome_at",
                                        "zenvar_unit_updates_pkey"}));

    // A site's own index and a row stay as they are; nothing is made twice.
    server().psql(database, "DROP INDEX zenvar_unit_updates_outcome_at; CREATE INDEX site_own ON zenvar_unit_updates (station)");
    // The values go in by position, without column names, so this statement has to follow the
    // order of the table's fifteen columns.
    server().psql(database, "INSERT INTO zenvar_unit_updates SELECT '00000000-0000-4000-8000-000000000000', "
                            "TIMESTAMP '2026-12-15 09:41:07.512', 's', 'v', 'p', 'h', 'bootloader', '', 'updated', 0, "
                            "'m', 1.5, 'i', 'd', 'r'");
    const std::vector<SchemaObject> second = initDatabase({connection});
    ASSERT_EQ(second.size(), 4u);
    EXPECT_FALSE(second[0].created);
    EXPECT_FALSE(second[1].created);
    // Only the dropped index, third in the list, is made again.
    EXPECT_TRUE(second[2].created);
    EXPECT_FALSE(second[3].created);
    EXPECT_EQ(server().psql(database, "SELECT count(*) FROM zenvar_unit_updates"), "1\n");
    EXPECT_EQ(server().psql(database, "SELECT count(*) FROM pg_indexes WHERE indexname = 'site_own'"), "1\n");
    EXPECT_FALSE(initDatabase({connection})[2].created);
}

TEST_F(DatabaseTest, HistoryGivesEveryUpdateOfAUnitOldestFirstWithEveryColumn)
{
    initDatabase({connection});
    const TempDir queue;
    // The same unit updated at three benches, out of order, and another unit.
    std::vector<UnitEntry> updates{sampleEntry("bench-3", 7), sampleEntry("bench-1", 7), sampleEntry("bench-2", 7)};
    // With two hours added to bench-3 and one to bench-2, the order in time is bench-1, bench-2,
    // bench-3, unlike the order of sending.
    updates[0].row.time += std::chrono::hours(2);
    updates[2].row.time += std::chrono::hours(1);
    {
        // The sender has a block of its own, so it has delivered and ended before the history is
        // read.
        Sender sender({connection}, {.queueRoot = queue.path()});
        for (const UnitEntry& entry : updates)
            ASSERT_EQ(sender.submit(entry), std::nullopt);
        ASSERT_EQ(sender.submit(sampleEntry("bench-1", 8)), std::nullopt);
        ASSERT_TRUE(sender.waitUntilDelivered(std::chrono::seconds(60)));
    }
    const std::vector<UnitEntry> found = history({connection}, updates[0].row.hardwareAddress);
    ASSERT_EQ(found.size(), 3u);
    // Pairs a place in updates with its place in the answer: updates[1], bench-1, has to be found
    // first, then updates[2], then updates[0].
    for (const auto& [index, at] : std::vector<std::pair<std::size_t, std::size_t>>{{1, 0}, {2, 1}, {0, 2}})
        EXPECT_EQ(rowFileText(found[at]), rowFileText(updates[index]));
    EXPECT_TRUE(history({connection}, "02:00:00:00:00:99").empty());

    // The view holds each unit's latest update.
    EXPECT_EQ(lines(server().psql(database, "SELECT station, hardware_address FROM zenvar_unit_latest ORDER BY station")),
              (std::vector<std::string>{"bench-1\t" + sampleEntry("bench-1", 8).row.hardwareAddress,
                                        "bench-3\t" + updates[0].row.hardwareAddress}));
}

// Tries four ways a connection can fail: a wrong password, a driver that is not installed, an
// unknown data source and a port where nothing listens. Each has to give its kind and words that
// help, and neither the reason nor what() may hold the password.
TEST_F(DatabaseTest, EachFailureToConnectSaysWhyInODBCsWordsWithoutThePassword)
{
    const std::string password = PostgresServer::kPassword;
    struct Case {
        std::string connection;
        FailureKind kind;
        std::string words;
    };
    std::string wrongPassword = connection;
    // The wrong password ends with the right one, so the search for the right one below also
    // catches a message that repeats the wrong one.
    wrongPassword.replace(wrongPassword.find(password), password.size(), "Wrong-" + password);
    const std::vector<Case> cases{
        {wrongPassword, FailureKind::Unreachable, "password authentication failed"},
        {"Driver={No Such Driver 7};Server=127.0.0.1;PWD=" + password, FailureKind::NoDriver, "No Such Driver 7"},
        {"DSN=no_such_source_7;PWD=" + password, FailureKind::UnknownDataSource, "Data source name not found"},
        {"Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;UID=u;PWD=" + password, FailureKind::Unreachable,
         "Connection refused"},
    };
    for (const Case& test : cases) {
        try {
            initDatabase({test.connection});
            // Reached when initDatabase returns: without this line a case that fails to throw
            // would pass unnoticed.
            ADD_FAILURE() << "connected with " << test.connection;
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.failure().kind, test.kind) << error.failure().reason;
            EXPECT_NE(error.failure().reason.find(test.words), std::string::npos) << error.failure().reason;
            EXPECT_EQ(error.failure().reason.find(password), std::string::npos) << error.failure().reason;
            EXPECT_EQ(std::string(error.what()).find(password), std::string::npos);
        }
    }
}

// initDatabase is not called here, so the connection works and the query is what fails. That has
// to come out as a failed statement that names the table, not as an empty history or an
// unreachable server.
TEST_F(DatabaseTest, HistoryWithoutTheTableSaysSo)
{
    try {
        history({connection}, "02:00:00:00:00:01");
        ADD_FAILURE() << "no failure without the table";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.failure().kind, FailureKind::StatementFailed);
        EXPECT_NE(error.failure().reason.find("zenvar_unit_updates"), std::string::npos) << error.failure().reason;
    }
}

}  // namespace
