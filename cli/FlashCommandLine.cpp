/*
 * Turns the argument list into one checked CommandLine, or throws UsageError with words for the
 * user, and also builds the help text. CLI11 splits the arguments and validates single values; the
 * rules that involve several options or the command are checked by hand afterwards. The order
 * matters: help and version return first, then come unknown options and contradictions, then the
 * command with its arguments, and last the options that do not fit that command. Options write
 * straight into the result or into locals of the parser, and the locals are copied over after the
 * parse.
 */
#include "FlashCommandLine.h"

#include "DatabaseCommands.h"

#include "ExitStatus.h"
#include "ProductVersion.h"
#include "link/AdapterLink.h"
#include "options/OptionErrorText.h"
#include "options/ParseArguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace flash {
namespace {

// Ends the parse by throwing. The checks below lean on this: code after a reject may take the
// condition as settled, without an else.
[[noreturn]] void reject(const std::string& message)
{
    throw UsageError(message);
}

// Compares plain ranges instead of calling std::isdigit, so the answer does not depend on the
// locale and a negative char needs no cast.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only ASCII letters count, so a name with an accented letter is refused.
bool isHostNameCharacter(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Four decimal numbers from 0 to 255, or a host name as DNS spells one: labels of
// letters, digits and hyphens, 1 to 63 characters each, not starting or ending in a
// hyphen. Decided here, without a lookup: a name that is well formed but unknown is
// found out when the link opens.
bool wellFormedHost(const std::string& host)
{
    // 253 characters is the longest a DNS name can be when written with dots.
    if (host.empty() || host.size() > 253)
        return false;
    // Starts with one empty label because n dots separate n + 1 labels. "a..b" gives "a", "" and
    // "b", and a dot at the end leaves an empty last label; the tests for empty labels below
    // refuse both.
    std::vector<std::string> labels(1);
    for (char c : host) {
        if (c == '.')
            labels.emplace_back();
        else
            labels.back() += c;
    }
    if (std::all_of(host.begin(), host.end(), [](char c) { return isDigit(c) || c == '.'; })) {
        // Digits and dots are an address or nothing.
        return labels.size() == 4 && std::all_of(labels.begin(), labels.end(), [](const std::string& label) {
                   // The length tests guard std::stoi, which throws on an empty label and on a
                   // number too large for int. With at most three digits the largest value is 999,
                   // which the last test refuses.
                   return !label.empty() && label.size() <= 3 && std::stoi(label) <= 255;
               });
    }
    return std::all_of(labels.begin(), labels.end(), [](const std::string& label) {
        // The empty test must come first: front() and back() are undefined on an empty string.
        return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
               std::all_of(label.begin(), label.end(), isHostNameCharacter);
    });
}

// What a command does at each adapter it talks to: scan detects, a line updates.
station::Operation operationOf(Command command)
{
    switch (command) {
    case Command::Update:
    case Command::Line: return station::Operation::Update;
    case Command::Detect:
    case Command::Scan: return station::Operation::Detect;
    // Also reached by commands that talk to no adapter, such as records and history. For those the
    // value means nothing, so what to run must be decided by the command and not by the operation.
    default: return station::Operation::Version;
    }
}

}  // namespace

const char* commandWord(Command command)
{
    switch (command) {
    case Command::Version: return "version";
    case Command::Update: return "update";
    case Command::Detect: return "detect";
    case Command::Scan: return "scan";
    case Command::Line: return "line";
    case Command::Records: return "records";
    // Help, ShowVersion, InitDatabase and History have no word here and give an empty string.
    default: return "";
    }
}

// Returns a command line whose options fit each other and the command, or throws UsageError at the
// first rule broken, so the user sees one problem at a time. Files and hosts are judged by their
// text alone; whether they exist is found out later.
CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine options;
    // A reference into the result, so the options bound to it below fill the returned object
    // directly.
    RunRequest& run = options.run;
    bool help = false;
    bool showVersion = false;
    std::vector<std::string> words;  // the command and its file

    CLI::App app("zenvar-flash");
    app.set_help_flag();       // helpText() is the help, -h and --help are flags below
    app.allow_extras();        // unknown options are named below, in our words
    app.positionals_at_end(false);
    // CLI11 copies these defaults into an option when it is created, so this line must stay ahead
    // of the options it is meant for.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);  // the last one given counts
    app.add_flag("-h,--help", help);
    app.add_flag("--version", showVersion);
    CLI::Option* host = app.add_option("--host", run.host)->check(CLI::Validator(
        [](std::string& text) {
            // A CLI11 validator accepts a value by returning an empty string; any other text is
            // the message of the refusal.
            return wellFormedHost(text) ? std::string() : "'" + text + "' is neither an IPv4 address nor a host name";
        },
        "ADDRESS"));
    CLI::Option* broadcast = app.add_flag("--broadcast", run.broadcast);
    app.add_option("--trace", run.tracePath)->check(CLI::Validator(
        [](std::string& text) { return text.empty() ? "--trace needs a file name, or - for standard error" : ""; },
        "FILE"));
    // Replaces the default policy set above: "--interface wlan0 --interface wlan1" must keep both
    // names, where TakeLast would leave only wlan1.
    app.add_option("--interface", run.interfaces)
        ->expected(1)->allow_extra_args(false)  // one name each time; the next word is not another
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(CLI::Validator(
            [](std::string& text) { return text.empty() ? "--interface needs the name of a network interface" : ""; },
            "NAME"));
    app.add_flag("--json", options.output.json);
    app.add_flag("-q,--quiet", options.output.quiet);
    bool noRecord = false;
    app.add_flag("--no-record", noRecord);
    // Parsed into a local and copied into the result only if the option was given; units below
    // works the same way.
    std::string skipVersion;
    CLI::Option* skip = app.add_option("--skip-version", skipVersion)->check(CLI::Validator(
        [](std::string& text) { return text.empty() ? "--skip-version needs a version text, such as 10.00.FE" : ""; },
        "TEXT"));
    int units = 0;
    CLI::Option* batch = app.add_option("--units", units)->check(CLI::Validator(
        [](std::string& text) {
            // The order of the tests protects std::stoi: an empty text would make it throw, and
            // six digits at most fit an int. "0" and "000" fail the last test, "-5" fails on its
            // sign, and 999999 is the largest value accepted.
            return !text.empty() && text.size() <= 6 && std::all_of(text.begin(), text.end(), isDigit) && std::stoi(text) > 0
                       ? ""
                       : "--units needs a whole number of units from 1 to 999999, not '" + text + "'";
        },
        "N"));
    CLI::Option* log = app.add_option("--log", options.line.logPath)->check(CLI::Validator(
        [](std::string& text) { return text.empty() ? "--log needs a file name" : ""; }, "FILE"));
    CLI::Option* database = app.add_option("--database", options.database.connection)->check(CLI::Validator(
        [](std::string& text) {
            return text.empty() ? "--database needs an ODBC connection string, or DSN=name" : "";
        },
        "CONNECTION"));
    // Collects the words that are not options: the command first, then its argument. How many are
    // allowed depends on the command and is checked below.
    app.add_option("words", words);

    try {
        zenvar::parseArguments(app, arguments);
    } catch (const CLI::ParseError& error) {
        // An error is dropped if the help flag is already set by then, so that someone asking for
        // help gets it even beside a bad value.
        if (!help)
            reject(zenvar::optionErrorText(error));
    }
    // Help is tested before version, so it wins when both are given. Both return before the
    // command is looked at, because neither needs one.
    if (help) {
        options.command = Command::Help;
        return options;
    }
    if (showVersion) {
        options.command = Command::ShowVersion;
        return options;
    }
    // Since extras are allowed, CLI11 does not complain about an unknown option but leaves it
    // here. Without this loop a mistyped option would be ignored without a word.
    for (const std::string& extra : app.remaining()) {
        if (extra != "--")  // CLI11 leaves the separator among the extras
            reject("unknown option '" + extra + "'");
    }
    // count() tells whether an option was typed, which the value cannot: --host with the default
    // address looks the same as no --host at all.
    if (host->count() > 0 && broadcast->count() > 0)
        reject("--host and --broadcast exclude each other: the commands go either to one address or to all");
    // From here on run.host holds the target in both cases, so later code such as the detection
    // report can print it without asking which option was used.
    if (run.broadcast)
        run.host = zenvar::kBroadcastHost;
    run.record = !noRecord;
    for (auto name = run.interfaces.begin(); name != run.interfaces.end(); ++name) {
        // Searches only the names before the current one, so a repeat is caught at its second
        // place: in wlan0, wlan1, wlan0 the third name finds the first.
        if (std::find(run.interfaces.begin(), name, *name) != name)
            reject("--interface " + *name + " is given twice: each interface names one target");
    }

    // The count tests keep the field's own default when the option is absent, so the line can tell
    // "not given" from a value.
    if (skip->count() > 0)
        options.line.skipVersion = skipVersion;
    if (batch->count() > 0)
        options.line.units = units;

    // Must precede front() below, which is undefined on an empty vector.
    if (words.empty())
        reject("a command is missing: version, update FILE, detect, scan, line FILE, records, init-database or history");
    const std::string& command = words.front();
    if (command == "version" || command == "detect" || command == "scan" || command == "records") {
        options.command = command == "version" ? Command::Version
                          : command == "detect" ? Command::Detect
                          : command == "scan"   ? Command::Scan
                                                : Command::Records;
        if (words.size() > 1)
            reject(command + " takes no argument, but got '" + words[1] + "'");
    } else if (command == "update" || command == "line") {
        options.command = command == "update" ? Command::Update : Command::Line;
        // words includes the command itself, so one file makes two entries: fewer means the file
        // is missing, and a third entry is one file too many.
        if (words.size() < 2)
            reject(command + " needs the firmware image file: " + command + " FILE.ZNVF");
        if (words.size() > 2)
            reject(command + " takes one file, but got '" + words[2] + "' as well");
        run.imagePath = words[1];
    } else if (command == "init-database" || command == "history") {
        options.command = command == "history" ? Command::History : Command::InitDatabase;
        if (database->count() == 0)
            reject(command + " needs the database: --database CONNECTION");
        if (options.command == Command::InitDatabase && words.size() > 1)
            reject("init-database takes no argument, but got '" + words[1] + "'");
        if (options.command == Command::History) {
            if (words.size() != 2)
                reject("history needs one unit's hardware address: history aa:bb:cc:dd:ee:ff");
            const auto address = normalHardwareAddress(words[1]);
            if (!address)
                reject("'" + words[1] + "' is not a hardware address such as aa:bb:cc:dd:ee:ff");
            // Kept in lower case with colons, the form in which the line writes addresses, so a
            // unit typed as AA-BB-CC-DD-EE-FF is looked up under the same text.
            options.database.hardwareAddress = *address;
        }
    } else {
        reject("unknown command '" + command +
               "': use version, update FILE, detect, scan, line FILE, records, init-database or history");
    }
    // The checks from here on compare options with the command, so they have to follow the
    // branches that set it.
    if (database->count() > 0 && options.command != Command::InitDatabase && options.command != Command::History)
        reject("--database belongs to the init-database and history commands");
    if (options.command == Command::Line && !run.tracePath.empty())
        reject("--trace does not go with line: every unit keeps a record of its own");
    // A unit is the one adapter that answers a place: whoever answers a broadcast is not.
    if (options.command == Command::Line && run.broadcast)
        reject("--broadcast does not go with line: each place talks to the adapter at --host");
    if (options.command != Command::Line) {
        // Tests whether each option was typed, not its value, and names the first one found. A new
        // option meant only for the line command has to join this list, or other commands will
        // accept it and ignore it.
        for (const CLI::Option* lineOnly : {skip, batch, log}) {
            if (lineOnly->count() > 0)
                reject(lineOnly->get_name() + " belongs to the line command");
        }
    }
    if (options.command == Command::Detect && run.interfaces.size() > 1)
        reject("detect looks behind one interface at a time; scan looks behind several");
    run.operation = operationOf(options.command);
    return options;
}

// The options are registered above without descriptions, so this text is the only place that
// explains them: a new option or command must be added here by hand, both in the usage lines and
// in its own section.
std::string helpText()
{
    // Adjacent literals are joined before the + applies. The default address comes from
    // kAdapterHost, so the help follows when that constant changes.
    std::string text =
           "Usage: zenvar-flash [--host ADDRESS | --broadcast] [--interface NAME]... [--trace FILE|-] [--json] [--quiet] version\n"
           "  or:  zenvar-flash [--host ADDRESS | --broadcast] [--interface NAME]... [--trace FILE|-] [--json] [--quiet] update FILE.ZNVF\n"
           "  or:  zenvar-flash [--host ADDRESS | --broadcast] [--interface NAME] [--trace FILE|-] [--json] detect\n"
           "  or:  zenvar-flash [--host ADDRESS | --broadcast] [--interface NAME]... [--json] scan\n"
           "  or:  zenvar-flash [--host ADDRESS] [--interface NAME]... [--skip-version TEXT] [--units N] [--log FILE] [--json] [--quiet] line FILE.ZNVF\n"
           "  or:  zenvar-flash [--json] records\n"
           "  or:  zenvar-flash --database CONNECTION [--json] init-database\n"
           "  or:  zenvar-flash --database CONNECTION [--json] history HARDWARE-ADDRESS\n"
           "  or:  zenvar-flash --help | --version\n"
           "Reads the firmware version of the motor controller behind a Zenvar WiFi adapter,\n"
           "or programs new firmware into it, over UDP port 11880.\n"
           "\n"
           "Commands:\n"
           "  version            show the controller's firmware version, or that its boot\n"
           "                     loader is ready for updating\n"
           "  update FILE.ZNVF   check the image file (65,536 bytes, for this device) and\n"
           "                     program it block by block, each block confirmed by checksum\n"
           "  detect             find the adapter and tell what answered, how and how fast;\n"
           "                     when nothing answers, what was tried and the usual causes\n"
           "  scan               look for the adapter behind every network interface at once\n"
           "                     (or behind each --interface) and list what answered where\n"
           "  line FILE.ZNVF     a production line: one place per --interface (or the adapter\n"
           "                     at --host), each updating every unit that is powered on in\n"
           "                     front of it, once, until Ctrl+C or the batch is done\n"
           "  records            list the records of the recent operations, newest last\n"
           "  init-database      make the table of unit updates in the database, its indexes\n"
           "                     and the view of each unit's latest update, those missing\n"
           "  history HARDWARE-ADDRESS  every update of that unit in the database, oldest\n"
           "                     first (time, station, place, what it ran before, outcome,\n"
           "                     message, image and its SHA-256, the record on that bench)\n"
           "\n"
           "Options:\n"
           "  --host ADDRESS     the adapter's IPv4 address or host name (default " + std::string(zenvar::kAdapterHost) + ")\n"
           "  --broadcast        send to 255.255.255.255: any adapter on the network answers\n"
           "  --interface NAME   talk through this network interface only (wlan1, or \"Wi-Fi 2\"\n"
           "                     on Windows; or its index). Given several times, each names\n"
           "                     one target: version and update then run on all of them at\n"
           "                     once, each on its own socket, with a table of their progress\n"
           "  --trace FILE       write every datagram sent and received to FILE as it\n"
           "                     happens (- for standard error)\n"
           "  --json             print one JSON object with the result at the end (with\n"
           "                     several targets or scan: one per target, then a summary)\n"
           "  -q, --quiet        no progress and no messages on the way; errors still show\n"
           "  --no-record        keep no record of this operation\n"
           "  --skip-version TEXT  line: leave units whose firmware reports this version\n"
           "                     (as version prints it) as they are, and log them as skipped\n"
           "  --units N          line: end once N units were updated (a batch)\n"
           "  --log FILE         line: append a row per unit to this CSV production log\n"
           "  --database CONNECTION  the shared database of units: an ODBC connection string\n"
           "                     (Driver={PostgreSQL Unicode};Server=...;Database=...) or\n"
           "                     DSN=name; a password in it is never shown\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the program's version and exit\n"
           "\n"
           "Ctrl+C during a transfer finishes the block on its way, tells the controller to\n"
           "abort and stops; the controller then needs its power cycled. Before the transfer\n"
           "it just stops. With several targets, each of them does so. SIGTERM, SIGHUP and a\n"
           "closed standard output or error stop a run the same way, with their own status.\n"
           "\n"
           "In a line, the first Ctrl+C starts no new unit and lets the running updates\n"
           "finish, then the line ends with status 0; a second one stops the running updates\n"
           "as above, and the status is 130. SIGTERM, SIGHUP and a closed output act as the\n"
           "second Ctrl+C. A unit's row that the production log cannot take is said even\n"
           "with --quiet, and the line then ends with status 1; so it does when rows still\n"
           "wait for a log that another program holds.\n"
           "\n"
           "With several targets the exit status is 0 when every one succeeded; otherwise\n"
           "the highest status among those that failed (so 130 after Ctrl+C, and a failed\n"
           "transfer, 6, outranks an adapter that did not answer, 4).\n"
           "\n"
           "Every version, update and detect leaves a record for support: the program and\n"
           "system, the target, the image's path, size and SHA-256, every datagram with its\n"
           "time, and the outcome as shown. Records are text files in\n"
           "$XDG_STATE_HOME/zenvar-loader (~/.local/state/zenvar-loader when unset;\n"
           "%LOCALAPPDATA%\\zenvar-loader on Windows); the newest 100 are kept. When an\n"
           "operation fails, its record's path is shown.\n"
           "\n"
           "Exit status:\n";
    for (const ExitStatusMeaning& row : kExitStatusTable) {
        std::string code = std::to_string(row.status);
        // Pads the number to five characters so that the meanings line up: "1" gets four spaces
        // and "130" gets two.
        code.resize(5, ' ');
        text += "  " + code + row.meaning + "\n";
    }
    return text;
}

std::string versionLine()
{
    return productVersionLine("zenvar-flash");
}

}  // namespace flash
