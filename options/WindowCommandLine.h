#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zenvar {

// The command line of a window program, read before the window system starts, so
// that --help and --version need no display. It takes -h/--help, --version and the
// program's own options, one option, once, and nothing else; whatever is refused is
// said in one line that names the program, then "Try 'PROGRAM --help'.".
class WindowCommandLine {
public:
    static constexpr int kSuccess = 0;
    static constexpr int kBadUsage = 2;

    // takes: what the window takes, said after an unexpected argument
    // ("the window takes no arguments").
    WindowCommandLine(std::string program, std::string takes);

    // Where the program adds its own options before read().
    CLI::App& options() { return app_; }

    // Reads arguments; when they are refused, says why on err and returns kBadUsage.
    std::optional<int> read(const std::vector<std::string>& arguments, std::ostream& err);

    // Neither --help nor --version: the window is to open.
    bool opensWindow() const;

    // Answers --help with help, or --version, on out and returns kSuccess; nothing
    // when the window is to open.
    std::optional<int> answer(std::ostream& out, const std::string& help) const;

    // Refuses the command line: "PROGRAM: text", then where to find help. Returns kBadUsage.
    int refuse(std::ostream& err, const std::string& text) const;
    // Refuses an argument the window does not take.
    int refuseArgument(std::ostream& err, const std::string& argument) const;

private:
    const std::string program_;
    const std::string takes_;
    CLI::App app_;
    CLI::Option* help_;
    CLI::Option* version_;
};

}  // namespace zenvar
