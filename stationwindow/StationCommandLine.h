#pragma once

#include "options/ProgramHelp.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace stationwindow {

// The window takes no arguments. --help and --version are answered here, before the
// window system starts, so that they need no display; anything else is refused.
// Returns the exit status when the program ends without opening its window. The
// help is laid out for where out is shown.
std::optional<int> answerCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                                     std::ostream& err, zenvar::HelpLayout helpLayout);

// Usage, what the program is, where its log and records go, and its options.
std::string helpText(zenvar::HelpLayout layout);

}  // namespace stationwindow
