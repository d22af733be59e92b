#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace net {

// One IPv4 address of an interface and the length of its subnet prefix.
struct InterfaceAddress {
    std::uint32_t address = 0;  // host byte order
    int prefixLength = 0;

    bool operator==(const InterfaceAddress&) const = default;
    // True when host lies in this address's subnet.
    bool subnetHolds(std::uint32_t host) const;
    // "192.168.4.2/24"
    std::string toString() const;
};

// A network interface as the system shows it, with all its IPv4 addresses: on
// Linux its name ("wlan1"), on Windows its friendly name ("Wi-Fi 2").
struct NetworkInterface {
    std::string name;
    unsigned index = 0;                       // the system's interface index
    std::vector<InterfaceAddress> addresses;  // IPv4 only, in the system's order
    bool up = false;                          // able to send and receive now
    bool loopback = false;

    // True when one of its addresses has host in its subnet.
    bool subnetHolds(std::uint32_t host) const;
    // The first of its addresses that has host in its subnet, if one has.
    std::optional<InterfaceAddress> addressFor(std::uint32_t host) const;
    // Up, with host in the subnet of one of its addresses: host is reached through it
    // without a router.
    bool reaches(std::uint32_t host) const;
    // Up, with an IPv4 address, and not loopback: a broadcast through it goes out on
    // its link.
    bool carriesBroadcast() const;
    // "wlan1 192.168.4.2/24 up", "eth0 (no IPv4 address) down", "lo 127.0.0.1/8 up loopback"
    std::string toString() const;
};

// Every interface the system has, with or without an IPv4 address, in the system's
// order. Implemented per system (NetworkInterfacePosix.cpp: getifaddrs,
// NetworkInterfaceWin32.cpp: GetAdaptersAddresses); raises SocketError when the
// system cannot list them.
std::vector<NetworkInterface> listInterfaces();

// The interfaces of the list that are up and have an address whose subnet holds
// host: those through which host can be reached without a router.
std::vector<NetworkInterface> interfacesReaching(const std::vector<NetworkInterface>& interfaces,
                                                 std::uint32_t host);

// An interface that cannot serve as the one a socket talks through: no interface
// has that name (or index), or it has no IPv4 address. It names the interface and
// carries the list of those there are, for a front end to show.
class InterfaceError : public std::runtime_error {
public:
    enum class Reason { Unknown, NoIPv4Address };

    InterfaceError(std::string name, Reason reason, std::vector<NetworkInterface> available);

    const std::string& name() const { return name_; }
    Reason reason() const { return reason_; }
    const std::vector<NetworkInterface>& available() const { return available_; }

private:
    std::string name_;
    Reason reason_;
    std::vector<NetworkInterface> available_;
};

// The interface named text in interfaces: by its name exactly, or else by its
// index when text is a decimal number; nothing when there is none.
std::optional<NetworkInterface> interfaceNamed(const std::vector<NetworkInterface>& interfaces,
                                               const std::string& text);

// The same, and raises InterfaceError when there is none or it has no IPv4 address.
NetworkInterface findInterface(const std::vector<NetworkInterface>& interfaces, const std::string& text);
// The same among the system's interfaces now.
NetworkInterface findInterface(const std::string& text);

}  // namespace net
