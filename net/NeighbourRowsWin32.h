#pragma once

// For the socket layer's Windows sources and their tests: which rows of the
// system's neighbour table (GetIpNetTable2) tell a unit's hardware address.

#include "net/HardwareAddress.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <span>
#include <vector>

namespace net {

// The rows of IPv4 addresses whose hardware address the system has confirmed or
// still holds as usable (reachable, stale, delay, probe, permanent), as neighbours;
// incomplete and unreachable rows, and any that hold zeros for an address, are left
// out. Wine fills the table from Linux's, where an entry being resolved holds zeros,
// and calls it stale.
std::vector<Neighbour> usableNeighbours(std::span<const MIB_IPNET_ROW2> rows);

}  // namespace net
