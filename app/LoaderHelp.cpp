#include "app/LoaderHelp.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace loader {
namespace {

constexpr std::size_t kTerminalWidth = 80;

struct HelpOption {
    const char* names;
    const char* description;
};

constexpr const char* kUsage[] = {"zenvar-loader [--interface NAME]", "zenvar-loader --help | --version"};

constexpr char kAbout[] =
    "Opens the window of the ZenvarWiFi Firmware Loader, which reads the firmware version of the motor controller "
    "behind a Zenvar WiFi adapter and programs new firmware into it, over UDP port 11880. zenvar-flash does the same "
    "from a terminal or a script.";

constexpr HelpOption kOptions[] = {
    {"--interface NAME",
     "talk to the adapter through this network interface only (wlan1, or \"Wi-Fi 2\" on Windows; or its index), for "
     "a computer joined to more than one network; zenvar-flash scan lists them"},
    {"-h, --help", "show this help and exit"},
    {"--version", "show the program's version and exit"},
};

// The words of text in lines of at most kTerminalWidth columns, each begun with
// indent, the first with firstIndent instead.
std::string wrapped(const std::string& text, const std::string& firstIndent, const std::string& indent)
{
    std::istringstream words(text);
    std::string result, line = firstIndent, word;
    bool lineHasWords = false;
    while (words >> word) {
        if (lineHasWords && line.size() + 1 + word.size() > kTerminalWidth) {
            result += line + "\n";
            line = indent;
            lineHasWords = false;
        }
        line += (lineHasWords ? " " : "") + word;
        lineHasWords = true;
    }
    return result + line + "\n";
}

std::string forTerminal()
{
    std::string text = "Usage: " + std::string(kUsage[0]) + "\n";
    for (std::size_t i = 1; i < std::size(kUsage); ++i)
        text += "  or:  " + std::string(kUsage[i]) + "\n";
    text += wrapped(kAbout, "", "") + "\nOptions:\n";
    std::size_t namesWidth = 0;
    for (const HelpOption& option : kOptions)
        namesWidth = std::max(namesWidth, std::string(option.names).size());
    for (const HelpOption& option : kOptions) {
        std::string names = "  " + std::string(option.names);
        names.resize(namesWidth + 4, ' ');
        text += wrapped(option.description, names, std::string(names.size(), ' '));
    }
    return text;
}

// No columns, and no indent, which the box's own line breaks would not keep: each
// option on a line of its own with its description whole on the next, a blank line
// between options.
std::string forBox()
{
    std::string text = "Usage: " + std::string(kUsage[0]) + "\n";
    for (std::size_t i = 1; i < std::size(kUsage); ++i)
        text += "or: " + std::string(kUsage[i]) + "\n";
    text += "\n" + std::string(kAbout) + "\n\nOptions:\n";
    for (const HelpOption& option : kOptions) {
        if (&option != kOptions)
            text += "\n";
        text.append(option.names).append("\n").append(option.description).append("\n");
    }
    return text;
}

}  // namespace

std::string helpText(HelpLayout layout)
{
    return layout == HelpLayout::Terminal ? forTerminal() : forBox();
}

}  // namespace loader
