#pragma once

#include "app/LoaderHelp.h"
#include "net/InterfaceLock.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace loader {

// The window takes one option, --interface NAME: it then talks through that network
// interface only, and interfaceName holds the name. --help and --version are answered
// here, before the window system starts, so that they need no display; an interface
// the computer does not have (or one without an IPv4 address) and anything else are
// refused. Returns the exit status when the program ends without opening its window.
// The help is laid out for where out is shown.
std::optional<int> answerCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                                     std::ostream& err, std::string& interfaceName, zenvar::HelpLayout helpLayout);

// What each of the window's operations holds while it talks through the interface
// of --interface: its lock, as zenvar-loader's. Empty without one.
std::function<net::InterfaceLock()> interfaceHold(const std::string& interfaceName);

}  // namespace loader
