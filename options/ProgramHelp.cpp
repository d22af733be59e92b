#include "options/ProgramHelp.h"

#include <algorithm>
#include <sstream>

namespace zenvar {
namespace {

constexpr std::size_t kTerminalWidth = 80;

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

std::string forTerminal(const ProgramHelp& help)
{
    std::string text;
    for (std::size_t i = 0; i < help.usage.size(); ++i)
        text.append(i == 0 ? "Usage: " : "  or:  ").append(help.usage[i]).append("\n");
    for (std::size_t i = 0; i < help.about.size(); ++i)
        text += (i == 0 ? "" : "\n") + wrapped(help.about[i], "", "");
    text += "\nOptions:\n";
    std::size_t namesWidth = 0;
    for (const HelpOption& option : help.options)
        namesWidth = std::max(namesWidth, option.names.size());
    for (const HelpOption& option : help.options) {
        std::string names = "  " + option.names;
        names.resize(namesWidth + 4, ' ');
        text += wrapped(option.description, names, std::string(names.size(), ' '));
    }
    return text;
}

// No columns, and no indent, which the box's own line breaks would not keep: each
// paragraph on one line, each option on a line of its own with its description
// whole on the next, a blank line between options.
std::string forBox(const ProgramHelp& help)
{
    std::string text;
    for (std::size_t i = 0; i < help.usage.size(); ++i)
        text.append(i == 0 ? "Usage: " : "or: ").append(help.usage[i]).append("\n");
    for (const std::string& paragraph : help.about)
        text += "\n" + paragraph + "\n";
    text += "\nOptions:\n";
    for (std::size_t i = 0; i < help.options.size(); ++i)
        text += (i == 0 ? "" : "\n") + help.options[i].names + "\n" + help.options[i].description + "\n";
    return text;
}

}  // namespace

std::string helpText(const ProgramHelp& help, HelpLayout layout)
{
    return layout == HelpLayout::Terminal ? forTerminal(help) : forBox(help);
}

}  // namespace zenvar
