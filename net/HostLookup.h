#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace net {

// The system's name resolution: the first IPv4 address it gives for host, in host
// byte order, or nothing. Implemented beside UdpSocket for each platform.
std::optional<std::uint32_t> lookUpIPv4(const std::string& host);

}  // namespace net
