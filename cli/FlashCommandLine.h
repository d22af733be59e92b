#pragma once

#include "link/AdapterLink.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace flash {

enum class Command { Version, Update, Detect, Scan, Line, Records, InitDatabase, History, Help, ShowVersion };

struct FlashOptions {
    Command command = Command::Help;
    std::string host = zenvar::kAdapterHost;  // or kBroadcastHost with --broadcast
    bool broadcast = false;
    std::string tracePath;             // empty: no trace; "-": standard error
    bool json = false;
    bool quiet = false;
    bool record = true;                // keep a record of the operation for support
    std::string imagePath;             // update and line
    // --interface, in the order given: each names one target, the adapter behind
    // that interface. Empty: one target, through whichever interface the system picks.
    std::vector<std::string> interfaces;
    // line only: the version text of units left as they are, the batch that ends
    // the line, and the production log's file.
    std::optional<std::string> skipVersion;
    std::optional<int> units;
    std::string logPath;
    // init-database and history: the ODBC connection string, and history's unit.
    std::string database;
    std::string hardwareAddress;  // as the line writes it, "aa:bb:cc:dd:ee:ff"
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
FlashOptions parseCommandLine(const std::vector<std::string>& arguments);

// --help: usage, commands, options and the table of exit statuses.
std::string helpText();
// --version.
std::string versionLine();

}  // namespace flash
