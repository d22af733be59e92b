// zenvar-flash's init-database and history against a real PostgreSQL.

#include "DatabaseCommands.h"
#include "ExitStatus.h"
#include "FlashCommandLine.h"
#include "productiondb/Sender.h"
#include "support/DatabaseFixture.h"
#include "support/SampleRows.h"
#include "support/TestSupport.h"

#include <nlohmann/json.hpp>

#include <sstream>

namespace {

using namespace std::chrono_literals;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome run(const std::vector<std::string>& arguments)
{
    const flash::CommandLine options = flash::parseCommandLine(arguments);
    std::ostringstream out;
    std::ostringstream err;
    Outcome result;
    result.status = options.command == flash::Command::History
                        ? flash::runHistory(options.database, options.output, out, err)
                        : flash::runInitDatabase(options.database, options.output, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

class DatabaseCommand : public DatabaseTest {
protected:
    // Units 2 and 3 of two benches, unit 2 twice.
    void storeUpdates()
    {
        ASSERT_EQ(run({"--database", connection, "init-database"}).status, 0);
        productiondb::Sender sender({connection}, {.queueRoot = queue.path()});
        for (const auto& entry : {first, second, sampleEntry("bench-1", 3)})
            ASSERT_EQ(sender.submit(entry), std::nullopt);
        ASSERT_TRUE(sender.waitUntilDelivered(60s));
    }

    const TempDir queue;
    const productiondb::UnitEntry first = sampleEntry("bench-1", 2);
    const productiondb::UnitEntry second = [] {
        productiondb::UnitEntry entry = sampleEntry("bench-22", 2);
        entry.row.hardwareAddress = sampleEntry("bench-1", 2).row.hardwareAddress;
        entry.row.time += 1h;
        return entry;
    }();
};

TEST_F(DatabaseCommand, InitDatabaseSaysWhatItMadeAndTwiceChangesNothing)
{
    const Outcome made = run({"--database", connection, "init-database"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "table zenvar_unit_updates: created\n"
                        "index zenvar_unit_updates_hardware_address: created\n"
                        "index zenvar_unit_updates_outcome_at: created\n"
                        "view zenvar_unit_latest: created\n");
    const Outcome again = run({"--json", "--database", connection, "init-database"});
    EXPECT_EQ(again.status, 0) << again.err;
    const auto object = nlohmann::json::parse(again.out);
    EXPECT_EQ(object["created"], nlohmann::json::array());
    EXPECT_EQ(object["present"].size(), 4u);
    EXPECT_EQ(object["database"].get<std::string>().find(PostgresServer::kPassword), std::string::npos);
    EXPECT_NE(object["database"].get<std::string>().find("PWD=***"), std::string::npos);
}

TEST_F(DatabaseCommand, HistoryPrintsEveryUpdateOfTheUnitOldestFirst)
{
    storeUpdates();
    const Outcome table = run({"--database", connection, "history", "02:00:00:07:00:02"});
    ASSERT_EQ(table.status, 0) << table.err;
    const std::vector<std::string> lines = textLines(table.out);
    ASSERT_EQ(lines.size(), 3u) << table.out;
    EXPECT_TRUE(lines[0].starts_with("time ")) << lines[0];
    for (const char* column : {"station", "place", "before", "outcome", "message", "image", "sha256", "record"})
        EXPECT_NE(lines[0].find(column), std::string::npos) << column;
    EXPECT_NE(lines[1].find("bench-1 "), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(first.row.message), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(first.row.imageSha256), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(" bootloader "), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("bench-22 "), std::string::npos) << lines[2];

    const Outcome json = run({"--json", "--database", connection, "history", "02-00-00-07-00-02"});
    ASSERT_EQ(json.status, 0) << json.err;
    const std::vector<std::string> objects = textLines(json.out);
    ASSERT_EQ(objects.size(), 2u);
    const auto oldest = nlohmann::ordered_json::parse(objects[0]);
    // The CSV's columns between the time and the station before them and the id and
    // the program's version after them, in this order, for scripts that read them so.
    std::vector<std::string> members;
    for (const auto& [name, value] : oldest.items())
        members.push_back(name);
    EXPECT_EQ(members, (std::vector<std::string>{"time", "station", "interface", "hardwareAddress", "state", "version",
                                                 "outcome", "exitStatus", "message", "seconds", "image", "imageSha256",
                                                 "record", "id", "programVersion"}));
    EXPECT_EQ(oldest["station"], "bench-1");
    EXPECT_EQ(oldest["interface"], first.row.interface);
    EXPECT_EQ(oldest["hardwareAddress"], "02:00:00:07:00:02");
    EXPECT_EQ(oldest["state"], "bootloader");
    EXPECT_EQ(oldest["outcome"], first.row.outcome);
    EXPECT_EQ(oldest["exitStatus"], first.row.exitStatus);
    EXPECT_EQ(oldest["message"], first.row.message);
    EXPECT_EQ(oldest["seconds"], first.row.seconds);
    EXPECT_EQ(oldest["image"], first.row.imagePath);
    EXPECT_EQ(oldest["imageSha256"], first.row.imageSha256);
    EXPECT_EQ(oldest["record"], first.row.recordPath);
    EXPECT_EQ(oldest["id"], first.id);
    EXPECT_EQ(oldest["time"], "2026-12-17T09:33:22.512Z");
    EXPECT_EQ(nlohmann::json::parse(objects[1])["station"], "bench-22");
}

TEST_F(DatabaseCommand, AnUnknownUnitHasAStatusOfItsOwn)
{
    storeUpdates();
    const Outcome unknown = run({"--database", connection, "history", "02:00:00:07:00:99"});
    EXPECT_EQ(unknown.status, flash::kUnitUnknown);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "zenvar-flash: the database holds no update of unit 02:00:00:07:00:99\n");
}

TEST_F(DatabaseCommand, AFailureNamesTheDatabaseMaskedAndSaysWhy)
{
    const std::string password = PostgresServer::kPassword;
    std::string wrong = connection;
    wrong.replace(wrong.find(password), password.size(), password + "-wrong");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--database", wrong, "init-database"}, "server unreachable: connection to server at \"127.0.0.1\""},
        {{"--database", "Driver={Missing Driver};PWD=" + password, "history", "02:00:00:07:00:02"}, "ODBC driver missing: "},
        {{"--database", "DSN=nowhere;PWD=" + password, "init-database"}, "unknown ODBC data source: "},
        // The table is not there yet.
        {{"--database", connection, "history", "02:00:00:07:00:02"}, "the server refused the statement: "},
    };
    for (const auto& [arguments, says] : cases) {
        const Outcome failed = run(arguments);
        EXPECT_EQ(failed.status, flash::kSystemError);
        EXPECT_EQ(failed.out, "");
        EXPECT_TRUE(failed.err.starts_with("zenvar-flash: database ")) << failed.err;
        EXPECT_NE(failed.err.find("PWD=***"), std::string::npos) << failed.err;
        EXPECT_NE(failed.err.find(says), std::string::npos) << failed.err;
        EXPECT_EQ(failed.err.find(password), std::string::npos) << failed.err;
    }
}

}  // namespace
