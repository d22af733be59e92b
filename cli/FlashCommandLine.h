#pragma once

#include "link/AdapterLink.h"
#include "station/OperationResult.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace flash {

enum class Command { Version, Update, Detect, Scan, Line, Records, InitDatabase, History, Help, ShowVersion };

// What a run against adapters is asked to do: the operation at each target, where
// the adapters are, the image, and what the run keeps of itself.
struct RunRequest {
    // version, update, detect; scan detects at each interface, a line updates each unit.
    station::Operation operation = station::Operation::Version;
    std::string host = zenvar::kAdapterHost;  // or kBroadcastHost with --broadcast
    bool broadcast = false;
    // --interface, in the order given: each names one target, the adapter behind
    // that interface. Empty: one target, through whichever interface the system picks.
    std::vector<std::string> interfaces;
    std::string imagePath;  // update and line
    std::string tracePath;  // empty: no trace; "-": standard error
    bool record = true;     // keep a record of each operation for support
};

// How zenvar-flash shows what happens.
struct OutputChoice {
    bool json = false;      // the results as JSON lines
    bool quiet = false;     // no progress and no messages on the way; errors still show
    bool terminal = false;  // standard error is a terminal: progress and tables redrawn in place
};

// What only a line is asked: the version text of units left as they are, the batch
// that ends it, and the production log's file.
struct LineRequest {
    std::optional<std::string> skipVersion;
    std::optional<int> units;
    std::string logPath;
};

// What the database's commands are asked: the ODBC connection string, and history's unit.
struct DatabaseRequest {
    std::string connection;
    std::string hardwareAddress;  // as the line writes it, "aa:bb:cc:dd:ee:ff"
};

// The command line, read once: the command, what it asks and how to show it.
struct CommandLine {
    Command command = Command::Help;
    RunRequest run;
    OutputChoice output;  // terminal is the program's to tell
    LineRequest line;
    DatabaseRequest database;
};

// The command as it is typed: "version", "update", "detect", "scan", "line",
// "records"; empty for --help and --version.
const char* commandWord(Command command);

// The command line is wrong; the text says how, in plain words.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name. Raises UsageError.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// --help: usage, commands, options and the table of exit statuses.
std::string helpText();
// --version.
std::string versionLine();

}  // namespace flash
