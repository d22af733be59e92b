// The Windows programs under Wine against a PostgreSQL server in a private
// namespace: Wine hands ODBC's calls to the host's unixODBC and its PostgreSQL
// driver, so the same code that runs on Windows inserts and reads real rows.

#include "E2eSupport.h"
#include "JsonLines.h"
#include "support/PostgresServer.h"
#include "support/SampleRows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace e2e;
using json = nlohmann::json;

// Members are built in the order they are declared and destroyed in reverse: the server needs the
// namespace of network, and the connection string needs the server and its database. GoogleTest
// makes a new fixture object for each test, so no rows carry over from one test to the next.
class WineDatabase : public ::testing::Test {
protected:
    std::vector<std::string> underWine(const std::string& program, const std::vector<std::string>& arguments) const
    {
        // The wrapper comes first, then the prefix and the program, and the program's own
        // arguments follow unchanged.
        std::vector<std::string> argv{WINE_RUN_PATH, WINE_TEMPLATE_PREFIX, program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return network.inPcSide(argv);
    }

    // Joins the regular files at every depth below the folder. The newline after each one keeps
    // the end of one file and the start of the next from forming a match together.
    std::string allFilesText(const std::filesystem::path& where) const
    {
        std::string text;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(where)) {
            if (entry.is_regular_file())
                text += readText(entry.path()) + "\n";
        }
        return text;
    }

    TempDir folder;
    PrivateNetwork network;
    PostgresServer server{PostgresOptions{network.pcSide(), false}};
    const std::string database = server.createDatabase();
    const std::string connection = server.connection(database);
};

TEST_F(WineDatabase, AWindowsProgramInsertsRowsAndReadsThemBack)
{
    const RunResult init = run(underWine(ZENVAR_FLASH_EXE_PATH, {"--database", connection, "init-database"}), 120s);
    ASSERT_EQ(init.exitCode, 0) << init.output;
    EXPECT_NE(init.output.find("table zenvar_unit_updates: created"), std::string::npos) << init.output;

    // The connection string travels in the environment here, not among the arguments as in the
    // other runs.
    const RunResult sent = run(underWine(SEND_ROWS_EXE_PATH, {windowsPath(folder.path()), "bench-wine", "0", "3", "wait", "60"}),
                               120s, {"ZENVAR_TEST_DATABASE=" + connection});
    ASSERT_EQ(sent.exitCode, 0) << sent.output;
    // The answer is one line with a tab between its columns: a count of 3, then the station.
    EXPECT_EQ(server.psql(database, "SELECT count(*), min(station) FROM zenvar_unit_updates"), "3\tbench-wine\n");

    // Rebuilds one of the sent entries to compare with. Its hardware address must select exactly
    // one of the three rows.
    const productiondb::UnitEntry expected = sampleEntry("bench-wine", 1);
    const RunResult history = run(
        underWine(ZENVAR_FLASH_EXE_PATH, {"--json", "--database", connection, "history", expected.row.hardwareAddress}), 120s);
    ASSERT_EQ(history.exitCode, 0) << history.output;
    const std::vector<json> lines = jsonLines(history.output);
    ASSERT_EQ(lines.size(), 1u) << history.output;
    EXPECT_EQ(lines[0]["station"], "bench-wine");
    EXPECT_EQ(lines[0]["message"], expected.row.message);  // non-ASCII text through UTF-16 and back
    EXPECT_EQ(lines[0]["image"], expected.row.imagePath);
    EXPECT_EQ(lines[0]["imageSha256"], expected.row.imageSha256);

    const RunResult unknown =
        run(underWine(ZENVAR_FLASH_EXE_PATH, {"--database", connection, "history", "02:00:00:99:99:99"}), 120s);
    // An address without rows has an exit code of its own, distinct from the 1 of a refused login.
    EXPECT_EQ(unknown.exitCode, 7) << unknown.output;

    const std::string password = PostgresServer::kPassword;
    for (const std::string& output : {init.output, sent.output, history.output})
        EXPECT_EQ(output.find(password), std::string::npos) << output;
    // The sending program was given this folder, so whatever it wrote there is searched for the
    // password as well.
    EXPECT_EQ(allFilesText(folder.path()).find(password), std::string::npos);
}

TEST_F(WineDatabase, AWrongPasswordIsToldInODBCsWordsAndNotShown)
{
    std::string wrong = connection;
    const std::string password = PostgresServer::kPassword;
    // Only the password changes, so the server is still reached and the login itself is what
    // fails. If the string did not contain the password, find would give npos and replace would
    // throw.
    wrong.replace(wrong.find(password), password.size(), password + "-wrong");
    const RunResult refused = run(underWine(ZENVAR_FLASH_EXE_PATH, {"--database", wrong, "init-database"}), 120s);
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_NE(refused.output.find("password authentication failed"), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("PWD=***"), std::string::npos) << refused.output;
    // The wrong password begins with the right one, so this single search would find either of
    // them in the output.
    EXPECT_EQ(refused.output.find(password), std::string::npos) << refused.output;
}

}  // namespace
