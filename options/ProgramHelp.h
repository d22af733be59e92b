#pragma once

#include <string>
#include <vector>

namespace zenvar {

// Where --help is read: a terminal, in a fixed-width font 80 columns wide, or a
// message box (a window program on Windows has no console), whose proportional
// font lines up no columns of spaces and which wraps long lines itself.
enum class HelpLayout { Terminal, Box };

struct HelpOption {
    std::string names;  // "-h, --help"
    std::string description;
};

// What a program's --help says: its usage lines (without "Usage: "), paragraphs on
// what it is, and its options.
struct ProgramHelp {
    std::vector<std::string> usage;
    std::vector<std::string> about;
    std::vector<HelpOption> options;
};

// The same words in either layout.
std::string helpText(const ProgramHelp& help, HelpLayout layout);

}  // namespace zenvar
