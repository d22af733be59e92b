// What zenvar-flash accepts on its command line, and how it refuses the rest.

#include "ExitStatus.h"
#include "FlashCommandLine.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using flash::Command;
using flash::CommandLine;
using Arguments = std::vector<std::string>;

TEST(FlashCommandLine, AcceptsEachCommandWithItsOptions)
{
    struct Case {
        Arguments arguments;
        Command command;
        std::string host;
        std::string image;
        std::string trace;
        bool json;
        bool quiet;
    };
    const Case cases[] = {
        {{"version"}, Command::Version, "192.168.4.1", "", "", false, false},
        {{"--host", "10.0.0.7", "version"}, Command::Version, "10.0.0.7", "", "", false, false},
        {{"--host", "adapter.local", "detect"}, Command::Detect, "adapter.local", "", "", false, false},
        {{"--broadcast", "update", "FW.ZNVF"}, Command::Update, "255.255.255.255", "FW.ZNVF", "", false, false},
        {{"update", "--json", "-q", "FW.ZNVF", "--trace", "-"}, Command::Update, "192.168.4.1", "FW.ZNVF", "-", true,
         true},
        {{"--trace", "run.trace", "--quiet", "detect"}, Command::Detect, "192.168.4.1", "", "run.trace", false, true},
        {{"update", "-"}, Command::Update, "192.168.4.1", "-", "", false, false},
        {{"--help", "nonsense"}, Command::Help, "192.168.4.1", "", "", false, false},
        {{"--version"}, Command::ShowVersion, "192.168.4.1", "", "", false, false},
        // The usual forms: --option=value, the last of a repeated option, options after
        // the command, and -- before a file whose name begins with a dash.
        {{"--host=10.0.0.7", "--trace=t.log", "version"}, Command::Version, "10.0.0.7", "", "t.log", false, false},
        {{"--host", "10.0.0.7", "--host", "10.0.0.8", "-q", "-q", "detect"}, Command::Detect, "10.0.0.8", "", "",
         false, true},
        {{"detect", "--host", "10.0.0.7", "--json"}, Command::Detect, "10.0.0.7", "", "", true, false},
        {{"--json", "update", "--", "-FW.ZNVF"}, Command::Update, "192.168.4.1", "-FW.ZNVF", "", true, false},
        {{"-qh", "version"}, Command::Help, "192.168.4.1", "", "", false, true},
        // A path that begins with a slash or a backslash is a path on every system.
        {{"--host", "127.0.0.1", "update", "/tmp/fw/image.ZNVF"}, Command::Update, "127.0.0.1", "/tmp/fw/image.ZNVF",
         "", false, false},
        {{"--trace", "/tmp/run.trace", "update", "\\fw\\image.ZNVF"}, Command::Update, "192.168.4.1",
         "\\fw\\image.ZNVF", "/tmp/run.trace", false, false},
        {{"update", "/"}, Command::Update, "192.168.4.1", "/", "", false, false},
        // Only the first '=' parts name and value; after "--" nothing is an option.
        {{"--trace=run=1.trace", "version"}, Command::Version, "192.168.4.1", "", "run=1.trace", false, false},
        {{"update", "--", "--trace="}, Command::Update, "192.168.4.1", "--trace=", "", false, false},
        {{"--", "update", "--json="}, Command::Update, "192.168.4.1", "--json=", "", false, false},
        {{"--trace=/tmp/Prüfung 2/lauf.trace", "update", "C:\\Für Sie\\ä b.ZNVF"}, Command::Update, "192.168.4.1",
         "C:\\Für Sie\\ä b.ZNVF", "/tmp/Prüfung 2/lauf.trace", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const CommandLine options = flash::parseCommandLine(c.arguments);
        EXPECT_EQ(options.command, c.command);
        EXPECT_EQ(options.run.host, c.host);
        EXPECT_EQ(options.run.imagePath, c.image);
        EXPECT_EQ(options.run.tracePath, c.trace);
        EXPECT_EQ(options.output.json, c.json);
        EXPECT_EQ(options.output.quiet, c.quiet);
    }
}

// What each command does at every adapter it talks to: scan detects behind each
// interface, a line updates every unit; and whether it keeps records.
TEST(FlashCommandLine, EachCommandAsksForItsOperationAtEachAdapter)
{
    using station::Operation;
    const std::pair<Arguments, Operation> cases[] = {
        {{"version"}, Operation::Version}, {{"update", "FW.ZNVF"}, Operation::Update},
        {{"detect"}, Operation::Detect},   {{"scan"}, Operation::Detect},
        {{"line", "FW.ZNVF"}, Operation::Update},
    };
    for (const auto& [arguments, operation] : cases) {
        const CommandLine parsed = flash::parseCommandLine(arguments);
        EXPECT_EQ(parsed.run.operation, operation) << ::testing::PrintToString(arguments);
        EXPECT_TRUE(parsed.run.record);
    }
    EXPECT_FALSE(flash::parseCommandLine({"--no-record", "scan"}).run.record);
}

TEST(FlashCommandLine, TheLineTakesItsBatchTheVersionToSkipAndItsLog)
{
    const CommandLine line = flash::parseCommandLine(
        {"--interface", "bench1", "--skip-version", "10.00.FE", "--units", "50", "--log", "day.csv", "line", "FW.ZNVF"});
    EXPECT_EQ(line.command, Command::Line);
    EXPECT_EQ(line.run.imagePath, "FW.ZNVF");
    EXPECT_EQ(line.line.skipVersion, "10.00.FE");
    EXPECT_EQ(line.line.units, 50);
    EXPECT_EQ(line.line.logPath, "day.csv");
    const CommandLine endless = flash::parseCommandLine({"line", "FW.ZNVF"});
    EXPECT_EQ(endless.line.units, std::nullopt);
    EXPECT_EQ(endless.line.skipVersion, std::nullopt);
    EXPECT_EQ(endless.line.logPath, "");
}

TEST(FlashCommandLine, TheDatabasesCommandsTakeTheConnectionAndAUnitsAddressInAnyForm)
{
    const std::string connection = "Driver={PostgreSQL Unicode};Server=db;PWD={a;b}";
    const CommandLine init = flash::parseCommandLine({"--database", connection, "init-database"});
    EXPECT_EQ(init.command, Command::InitDatabase);
    EXPECT_EQ(init.database.connection, connection);
    for (const std::string typed : {"AA:BB:cc:dd:ee:0F", "aa-bb-CC-dd-ee-0f"}) {
        const CommandLine history = flash::parseCommandLine({"--json", "history", typed, "--database=DSN=production"});
        EXPECT_EQ(history.command, Command::History);
        EXPECT_EQ(history.database.hardwareAddress, "aa:bb:cc:dd:ee:0f");
        EXPECT_EQ(history.database.connection, "DSN=production");
        EXPECT_TRUE(history.output.json);
    }
}

TEST(FlashCommandLine, RefusesWhatItCannotDoWithAMessageThatSaysWhy)
{
    struct Case {
        Arguments arguments;
        std::string says;
    };
    const Case cases[] = {
        {{}, "a command is missing"},
        {{"--json"}, "a command is missing"},
        {{"flash", "FW.ZNVF"}, "unknown command 'flash'"},
        {{"update"}, "update needs the firmware image file"},
        {{"update", "A.ZNVF", "B.ZNVF"}, "update takes one file"},
        {{"version", "extra"}, "version takes no argument"},
        {{"--host", "10.0.0.7", "--broadcast", "version"}, "--host and --broadcast exclude each other"},
        {{"--broadcast", "--host", "10.0.0.7", "version"}, "--host and --broadcast exclude each other"},
        {{"--host"}, "--host needs a value"},
        {{"--trace"}, "--trace needs a value"},
        {{"--trace", "", "version"}, "--trace needs a file name"},
        {{"--colour", "version"}, "unknown option '--colour'"},
        {{"version", "--colour"}, "unknown option '--colour'"},
        {{"-qz", "version"}, "unknown option '-z'"},
        {{"--host="}, "--host needs a value"},
        // Nothing after '=' is no value, even when a word follows.
        {{"--trace=", "version"}, "--trace needs a value after '='"},
        {{"version", "--host=", "10.0.0.7"}, "--host needs a value after '='"},
        {{"--interface=", "lo", "version"}, "--interface needs a value after '='"},
        {{"--json=", "version"}, "--json takes no value"},
        {{"version", "--trace="}, "--trace needs a value after '='"},
        {{"--=x", "version"}, "unknown option '--=x'"},
        {{"--=", "version"}, "unknown option '--='"},
        {{"/", "version"}, "unknown command '/'"},
        {{"--"}, "a command is missing"},
        {{"/version"}, "unknown command '/version'"},
        {{"version", "/json"}, "version takes no argument, but got '/json'"},
        {{"--json=maybe", "version"}, "--json"},
        {{"--host=192.168.4.300", "version"}, "--host: '192.168.4.300' is neither"},
        {{"--host", "", "version"}, "neither an IPv4 address nor a host name"},
        {{"--host", "192.168.4.300", "version"}, "'192.168.4.300' is neither"},
        {{"--host", "192.168.4", "version"}, "'192.168.4' is neither"},
        {{"--host", "1.2.3.4.5", "version"}, "'1.2.3.4.5' is neither"},
        {{"--host", "192.168.4.1:11880", "version"}, "is neither"},
        {{"--host", " 192.168.4.1", "version"}, "is neither"},
        {{"--host", "adapter..local", "version"}, "is neither"},
        {{"--host", "-adapter", "version"}, "is neither"},
        {{"--host", std::string(64, 'a') + ".local", "version"}, "is neither"},
        // The line's own options belong to it alone; a line keeps records, not a trace.
        {{"line"}, "line needs the firmware image file: line FILE.ZNVF"},
        {{"line", "A.ZNVF", "B.ZNVF"}, "line takes one file"},
        {{"--units", "2", "update", "FW.ZNVF"}, "--units belongs to the line command"},
        {{"--skip-version", "10.00.FE", "version"}, "--skip-version belongs to the line command"},
        {{"--log", "l.csv", "scan"}, "--log belongs to the line command"},
        {{"--trace", "t", "line", "FW.ZNVF"}, "--trace does not go with line"},
        {{"--units", "0", "line", "FW.ZNVF"}, "--units needs a whole number of units from 1 to 999999, not '0'"},
        {{"--units", "-3", "line", "FW.ZNVF"}, "--units needs a whole number"},
        {{"--units", "1e3", "line", "FW.ZNVF"}, "--units needs a whole number"},
        {{"--units", "1000000", "line", "FW.ZNVF"}, "--units needs a whole number"},
        {{"--skip-version=", "line", "FW.ZNVF"}, "--skip-version needs a value after '='"},
        {{"--log", "", "line", "FW.ZNVF"}, "--log needs a file name"},
        // The database's commands need it; the others do not take it.
        {{"init-database"}, "init-database needs the database: --database CONNECTION"},
        {{"history", "aa:bb:cc:dd:ee:ff"}, "history needs the database"},
        {{"--database", "DSN=x", "history"}, "history needs one unit's hardware address"},
        {{"--database", "DSN=x", "history", "aa:bb:cc:dd:ee"}, "'aa:bb:cc:dd:ee' is not a hardware address"},
        {{"--database", "DSN=x", "history", "aa:bb:cc:dd:ee:fg"}, "is not a hardware address"},
        {{"--database", "DSN=x", "history", "aa:bb-cc:dd:ee:ff"}, "is not a hardware address"},
        {{"--database", "DSN=x", "init-database", "now"}, "init-database takes no argument, but got 'now'"},
        {{"--database", "", "init-database"}, "--database needs an ODBC connection string"},
        {{"--database", "DSN=x", "version"}, "--database belongs to the init-database and history commands"},
        {{"--broadcast", "line", "FW.ZNVF"}, "--broadcast does not go with line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        try {
            flash::parseCommandLine(c.arguments);
            ADD_FAILURE() << "accepted";
        } catch (const flash::UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

// A check whose sentence names its option is told once, as the other refusals are.
TEST(FlashCommandLine, ARefusedValueNamesItsOptionOnce)
{
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--units", "0", "line", "FW.ZNVF"}, "--units needs a whole number of units from 1 to 999999, not '0'"},
        {{"--log", "", "line", "FW.ZNVF"}, "--log needs a file name"},
        {{"--trace", "", "version"}, "--trace needs a file name, or - for standard error"},
        {{"--interface", "", "version"}, "--interface needs the name of a network interface"},
        {{"--skip-version", "", "line", "FW.ZNVF"}, "--skip-version needs a version text, such as 10.00.FE"},
        // CLI11's own name before a sentence that does not name it.
        {{"--host", "192.168.4.300", "version"}, "--host: '192.168.4.300' is neither an IPv4 address nor a host name"},
        {{"--broadcast", "line", "FW.ZNVF"}, "--broadcast does not go with line: each place talks to the adapter at --host"},
    };
    for (const auto& [arguments, says] : cases) {
        try {
            flash::parseCommandLine(arguments);
            ADD_FAILURE() << "accepted " << ::testing::PrintToString(arguments);
        } catch (const flash::UsageError& error) {
            EXPECT_EQ(std::string(error.what()), says);
        }
    }
}

TEST(FlashHelp, ListsEveryExitStatusOnceAndEachIsDistinct)
{
    // The help ends with the table: one line per status, its number and its meaning,
    // in the order of the table, each status once.
    const std::string help = flash::helpText();
    const auto table = help.find("\nExit status:\n");
    ASSERT_NE(table, std::string::npos) << help;
    std::string expected;
    std::set<int> seen;
    for (const auto& row : flash::kExitStatusTable) {
        EXPECT_TRUE(seen.insert(row.status).second) << row.status;
        std::string code = std::to_string(row.status);
        code.resize(5, ' ');
        expected += "  " + code + row.meaning + "\n";
    }
    EXPECT_EQ(help.substr(table + 14), expected);
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 130, 129, 141, 143}));
}

}  // namespace
