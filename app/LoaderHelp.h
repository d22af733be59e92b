#pragma once

#include <string>

namespace loader {

// Where --help is read: a terminal, in a fixed-width font 80 columns wide, or a
// message box (the window program on Windows has no console), whose proportional
// font lines up no columns of spaces and which wraps long lines itself.
enum class HelpLayout { Terminal, Box };

// The same words either way: usage, what the program is, and its options.
std::string helpText(HelpLayout layout);

}  // namespace loader
