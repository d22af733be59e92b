#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace zenvar {

// "--port=" with nothing after the '=': CLI11 would take the next word as the value.
class EmptyOptionValue : public CLI::ParseError {
public:
    explicit EmptyOptionValue(const std::string& message)
        : ParseError("EmptyOptionValue", message, CLI::ExitCodes::ArgumentMismatch)
    {
    }
};

// What is wrong with the first "--name=" that has nothing after the '=', for an
// option of app; nothing when there is none before "--".
inline std::optional<std::string> emptyOptionValueText(const CLI::App& app, const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--")
            break;
        if (!argument.starts_with("--") || !argument.ends_with("=") || argument.find('=') != argument.size() - 1)
            continue;
        const std::string name = argument.substr(0, argument.size() - 1);
        if (const CLI::Option* option = app.get_option_no_throw(name))
            return option->get_expected_min() > 0 ? name + " needs a value after '='" : name + " takes no value";
    }
    return std::nullopt;
}

// Reads the arguments after the program's name into app. Raises CLI::ParseError, and
// EmptyOptionValue before anything is read.
inline void parseArguments(CLI::App& app, const std::vector<std::string>& arguments)
{
    // Our options are --options on every system: a word that begins with '/' is a
    // path (C:-less on Windows, or a Unix path typed under Wine), never an option.
    app.allow_windows_style_options(false);
    if (const auto text = emptyOptionValueText(app, arguments))
        throw EmptyOptionValue(*text);
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // CLI11 takes them last first
    app.parse(reversed);
}

}  // namespace zenvar
