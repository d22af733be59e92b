#include "app/LoaderCommandLine.h"

#include "ProductVersion.h"
#include "net/NetworkInterface.h"
#include "options/ParseArguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace loader {
namespace {

constexpr int kSuccess = 0;
constexpr int kBadUsage = 2;

// The word that gives a second option: the one after the first option and its name
// for the interface, or the first word itself when it gives two flags at once (-hh).
const std::string& secondOptionWord(const std::vector<std::string>& arguments)
{
    const std::size_t second = arguments.front() == "--interface" ? 2 : 1;
    return second < arguments.size() ? arguments[second] : arguments.front();
}

}  // namespace

std::optional<int> answerCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                                     std::ostream& err, std::string& interfaceName, HelpLayout helpLayout)
{
    if (arguments.empty())
        return std::nullopt;
    CLI::App app("zenvar-loader");
    app.set_help_flag();  // helpText() is the help
    app.allow_extras();
    CLI::Option* help = app.add_flag("-h,--help")->disable_flag_override();
    CLI::Option* version = app.add_flag("--version")->disable_flag_override();
    std::string chosen;
    CLI::Option* networkInterface = app.add_option("--interface", chosen);

    // One option, once, and nothing else; the first argument beyond that is named.
    std::optional<std::string> unexpected;
    try {
        zenvar::parseArguments(app, arguments);
        if (!app.remaining().empty())
            unexpected = app.remaining().front();
        else if (app.parse_order().size() > 1)
            unexpected = secondOptionWord(arguments);
    } catch (const zenvar::EmptyOptionValue& error) {
        err << "zenvar-loader: " << error.what() << "\nTry 'zenvar-loader --help'.\n";
        return kBadUsage;
    } catch (const CLI::ParseError&) {
        // A flag given a value, as --version=2.
        const auto odd = std::find_if(arguments.begin(), arguments.end(), [](const std::string& argument) {
            return argument != "-h" && argument != "--help" && argument != "--version";
        });
        unexpected = odd != arguments.end() ? *odd : arguments.front();
    }
    if (!unexpected && networkInterface->count() > 0 && chosen.empty())
        unexpected = "--interface";  // it needs a name
    if (unexpected) {
        err << "zenvar-loader: unexpected argument '" << *unexpected << "': the window takes only --interface NAME\n"
            << "Try 'zenvar-loader --help'.\n";
        return kBadUsage;
    }
    if (help->count() == 0 && version->count() == 0) {
        try {
            net::findInterface(chosen);
        } catch (const net::InterfaceError& error) {
            err << "zenvar-loader: " << error.what() << "\nTry 'zenvar-loader --help'.\n";
            return kBadUsage;
        }
        interfaceName = chosen;
        return std::nullopt;
    }
    out << (help->count() > 0 ? helpText(helpLayout) : productVersionLine("zenvar-loader"));
    return kSuccess;
}

}  // namespace loader
