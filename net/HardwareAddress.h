#pragma once

#include "net/NetworkInterface.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// One entry of the system's neighbour table: which hardware address answers for
// an IPv4 address on an interface. Only complete entries are listed; one still
// being resolved, or one that failed, says nothing about a unit.
struct Neighbour {
    std::uint32_t address = 0;  // host byte order
    unsigned interfaceIndex = 0;
    std::string hardwareAddress;  // "aa:bb:cc:dd:ee:ff"
};

// The system's neighbour table now. Implemented per system
// (HardwareAddressPosix.cpp: /proc/net/arp, which any user may read;
// HardwareAddressWin32.cpp: GetIpNetTable2). Empty when it cannot be read.
std::vector<Neighbour> neighbourTable();

// The hardware address that answers for address on the interface of that index (0:
// on any interface), from table; nothing when the table has none, as on loopback.
std::optional<std::string> hardwareAddressIn(const std::vector<Neighbour>& table, std::uint32_t address,
                                             unsigned interfaceIndex);
// The same on the interface named interfaceName (as findInterface takes it; empty:
// on any), the name followed through interfaces, listed with table: an interface
// unplugged and plugged in again comes back under its name with another index.
// Nothing when interfaces have none of that name.
std::optional<std::string> hardwareAddressOn(const std::vector<Neighbour>& table,
                                             const std::vector<NetworkInterface>& interfaces, std::uint32_t address,
                                             const std::string& interfaceName);
// The same from the system's table and interfaces now. After an exchange with a
// host on the interface's own subnet the table holds its address; asking costs no
// datagram.
std::optional<std::string> hardwareAddressOf(std::uint32_t address, const std::string& interfaceName);

// "aa:bb:cc:dd:ee:ff": lower-case hexadecimal pairs joined by colons.
std::string hardwareAddressText(std::span<const std::uint8_t> bytes);

// Linux's /proc/net/arp as a table: its header line, then one line per entry
// ("IP address HW type Flags HW address Mask Device"). indexOf gives the index of a
// device name (0 when unknown). Exposed for tests.
std::vector<Neighbour> parseArpTable(std::string_view text, unsigned (*indexOf)(const std::string& device));

}  // namespace net
