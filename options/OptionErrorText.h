#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace zenvar {

// CLI11's account of a refused command line, in the words of our programs' other
// messages: "--port needs a value", "--silent takes no value"; anything else as
// CLI11 says it (the option's name and what is wrong with its value), but for a
// check's own sentence that names the option already: "--units needs ...", not
// "--units: --units needs ...".
inline std::string optionErrorText(const CLI::ParseError& error)
{
    const std::string text = error.what();
    if (const auto missing = text.find(": 1 required"); missing != std::string::npos)
        return text.substr(0, missing) + " needs a value";
    if (text.find("disallowed flag override") != std::string::npos)  // CLI11 names the flag without dashes
        return "--" + text.substr(0, text.find(' ')) + " takes no value";
    if (const auto named = text.find(": "); named != std::string::npos && text.starts_with("--") &&
                                            text.compare(named + 2, named + 1, text.substr(0, named) + " ") == 0)
        return text.substr(named + 2);
    return text;
}

}  // namespace zenvar
