#pragma once

#include "options/ProgramHelp.h"

#include <string>

namespace loader {

// The same words either way: usage, what the program is, and its options.
std::string helpText(zenvar::HelpLayout layout);

}  // namespace loader
