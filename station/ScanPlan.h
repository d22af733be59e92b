#pragma once

#include "net/InterfaceLock.h"
#include "net/NetworkInterface.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace station {

// Why a scan sends nothing through an interface.
enum class NotProbed {
    HeldByAnother,      // another of our programs talks through it
    Down,               // or without a carrier
    NoIPv4Address,
    LoopbackBroadcast,  // no adapter hears a broadcast there
    OffSubnet,          // none of its addresses has the adapter's in its subnet
};

// One interface as a scan lists it, and whether detection goes through it.
struct ScanInterface {
    net::NetworkInterface networkInterface;
    // The address the row shows: the one whose subnet holds the adapter's address,
    // else the first; none when the interface has no IPv4 address.
    std::optional<net::InterfaceAddress> address;
    std::optional<NotProbed> notProbed;          // nothing: detection goes through it
    std::optional<net::InterfaceHolder> heldBy;  // HeldByAnother: the program that talks through it

    bool probed() const { return !notProbed; }
};

// Which interfaces a scan lists and looks through: those named, in their order, or
// else every interface but loopback (loopback too when its subnet holds the
// adapter's address). It sends only through those that reach the adapter's address
// (hostAddress; none when its name is unknown), so that a datagram for the adapter
// never goes to another network's router; by broadcast through every one that
// carries a broadcast, which stays on its link. Raises net::InterfaceError for a
// named interface that the system has not, or has without an IPv4 address.
std::vector<ScanInterface> scanPlan(const std::vector<net::NetworkInterface>& interfaces,
                                    const std::vector<std::string>& named, bool broadcast,
                                    std::optional<std::uint32_t> hostAddress);

// The locks of the interfaces plan probes, held for program while they live. One
// that another program holds is probed no more, since detection there would send its
// commands into that program's transfer: its row says who holds it.
std::vector<net::InterfaceLock> holdProbedInterfaces(std::vector<ScanInterface>& plan, const std::string& program);

// True when none of this computer's interfaces reaches host, so that it cannot
// have joined the adapter's network; false also when that cannot be told (a name
// that is not known, interfaces that cannot be listed).
bool noInterfaceReaches(const std::string& host);

}  // namespace station
