#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace loader {

// The window takes no arguments. --help and --version are answered here, before Qt
// starts, so that they need no display; anything else is refused. Returns the exit
// status when the program ends without opening its window.
std::optional<int> answerCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                                     std::ostream& err);

}  // namespace loader
