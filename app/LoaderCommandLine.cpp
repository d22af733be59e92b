#include "app/LoaderCommandLine.h"

#include "ProductVersion.h"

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
    const std::string& first = arguments[0];
    const bool help = first == "--help" || first == "-h";
    const bool version = first == "--version";
    if ((!help && !version) || arguments.size() > 1) {
        const std::string& unexpected = help || version ? arguments[1] : first;
        err << "zenvar-loader: unexpected argument '" << unexpected << "': the window takes none\n"
            << "Try 'zenvar-loader --help'.\n";
        return kBadUsage;
    }
    out << (help ? kHelpText : productVersionLine("zenvar-loader"));
    return kSuccess;
}

}  // namespace loader
