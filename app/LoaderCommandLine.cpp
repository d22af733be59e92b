#include "app/LoaderCommandLine.h"

#include "ProductVersion.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace loader {
namespace {

constexpr int kSuccess = 0;
constexpr int kBadUsage = 2;

constexpr char kHelpText[] =
    "Usage: zenvar-loader\n"
    "  or:  zenvar-loader --help | --version\n"
    "Opens the window of the ZenvarWiFi Firmware Loader, which reads the firmware version\n"
    "of the motor controller behind a Zenvar WiFi adapter and programs new firmware into\n"
    "it, over UDP port 11880. zenvar-flash does the same from a terminal or a script.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the program's version and exit\n";

}  // namespace

std::optional<int> answerCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                                     std::ostream& err)
{
    if (arguments.empty())
        return std::nullopt;
    CLI::App app("zenvar-loader");
    app.set_help_flag();  // kHelpText is the help
    app.allow_extras();
    CLI::Option* help = app.add_flag("-h,--help")->disable_flag_override();
    app.add_flag("--version")->disable_flag_override();

    // One of the two, once, and nothing else; the first argument beyond that is named.
    std::optional<std::string> unexpected;
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // CLI11 takes them last first
    try {
        app.parse(reversed);
        if (!app.remaining().empty())
            unexpected = app.remaining().front();
        else if (app.parse_order().size() > 1)
            unexpected = arguments[1];
    } catch (const CLI::ParseError&) {
        // A flag given a value, as --version=2.
        const auto odd = std::find_if(arguments.begin(), arguments.end(), [](const std::string& argument) {
            return argument != "-h" && argument != "--help" && argument != "--version";
        });
        unexpected = odd != arguments.end() ? *odd : arguments.front();
    }
    if (unexpected) {
        err << "zenvar-loader: unexpected argument '" << *unexpected << "': the window takes none\n"
            << "Try 'zenvar-loader --help'.\n";
        return kBadUsage;
    }
    out << (help->count() > 0 ? kHelpText : productVersionLine("zenvar-loader"));
    return kSuccess;
}

}  // namespace loader
