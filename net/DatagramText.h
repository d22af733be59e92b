#pragma once

#include <string>

namespace net {

// A datagram's bytes as text for people to read in a trace, the simulated adapter's
// log or a test's record: printable ASCII as it is, anything else, and "\", as \xNN.
std::string datagramText(const std::string& bytes);

}  // namespace net
