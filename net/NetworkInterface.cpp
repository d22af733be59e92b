// Interfaces and their addresses, the same on every system; the listing itself is
// per system (NetworkInterfacePosix.cpp, NetworkInterfaceWin32.cpp).

#include "net/NetworkInterface.h"

#include "net/UdpSocket.h"

#include <algorithm>

namespace net {
namespace {

// The mask in host byte order. For 24, 0xFFFFFFFF >> 24 is 0xFF, inverted 0xFFFFFF00. A length of
// 32 is handled apart because shifting a 32-bit value by its full width is undefined; 0 gives an
// empty mask, under which every host matches.
std::uint32_t subnetMask(int prefixLength)
{
    if (prefixLength <= 0)
        return 0;
    if (prefixLength >= 32)
        return 0xFFFFFFFFu;
    return ~(0xFFFFFFFFu >> prefixLength);
}

std::string describeAll(const std::vector<NetworkInterface>& interfaces)
{
    if (interfaces.empty())
        return "This computer has no network interfaces.";
    std::string text = "Interfaces:";
    // Comparing element addresses tells the first entry from the rest, so "; " stands only between
    // entries.
    for (const NetworkInterface& each : interfaces)
        text += (&each == &interfaces.front() ? " " : "; ") + each.toString();
    return text + ".";
}

std::string explain(const std::string& name, InterfaceError::Reason reason,
                    const std::vector<NetworkInterface>& available)
{
    if (reason == InterfaceError::Reason::NoIPv4Address)
        return "Interface \"" + name + "\" has no IPv4 address. " + describeAll(available);
    // "eth0:1" as ifconfig shows an extra address of eth0: a label, which no socket
    // can be bound to, and which the listing shows under its interface.
    const std::string owner = name.substr(0, name.find(':'));
    // Without a colon, owner is the whole name and label stays false. "eth9:1" is not called a
    // label either when no eth9 is listed.
    const bool label = owner != name && std::any_of(available.begin(), available.end(),
                                                    [&](const NetworkInterface& each) { return each.name == owner; });
    std::string problem = "Unknown interface \"" + name + "\".";
    if (label)
        problem += " It is the label of an address of " + owner + ": name the interface, " + owner + ".";
    return problem + " " + describeAll(available);
}

// Nine digits at most keep the value at or below 999999999, so std::stoul cannot raise and the
// cast to a 32-bit unsigned loses nothing.
bool isDecimal(const std::string& text)
{
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool InterfaceAddress::subnetHolds(std::uint32_t host) const
{
    const std::uint32_t mask = subnetMask(prefixLength);
    return (host & mask) == (address & mask);
}

std::string InterfaceAddress::toString() const
{
    const std::string endpoint = Endpoint{address, 0}.toString();
    return endpoint.substr(0, endpoint.rfind(':')) + "/" + std::to_string(prefixLength);
}

bool NetworkInterface::subnetHolds(std::uint32_t host) const
{
    return addressFor(host).has_value();
}

std::optional<InterfaceAddress> NetworkInterface::addressFor(std::uint32_t host) const
{
    // The first match in list order wins, not the longest prefix, so the order of addresses
    // decides when subnets overlap.
    const auto found = std::find_if(addresses.begin(), addresses.end(),
                                    [host](const InterfaceAddress& each) { return each.subnetHolds(host); });
    if (found == addresses.end())
        return std::nullopt;
    return *found;
}

bool NetworkInterface::reaches(std::uint32_t host) const
{
    return up && subnetHolds(host);
}

bool NetworkInterface::carriesBroadcast() const
{
    return up && !addresses.empty() && !loopback;
}

std::string NetworkInterface::toString() const
{
    std::string text = name;
    for (const InterfaceAddress& each : addresses)
        text += " " + each.toString();
    if (addresses.empty())
        text += " (no IPv4 address)";
    text += up ? " up" : " down";
    if (loopback)
        text += " loopback";
    return text;
}

std::vector<NetworkInterface> interfacesReaching(const std::vector<NetworkInterface>& interfaces,
                                                 std::uint32_t host)
{
    std::vector<NetworkInterface> reaching;
    std::copy_if(interfaces.begin(), interfaces.end(), std::back_inserter(reaching),
                 [host](const NetworkInterface& each) { return each.reaches(host); });
    return reaching;
}

// The base class is initialised before the members, so explain reads name and available before the
// moves empty them.
InterfaceError::InterfaceError(std::string name, Reason reason, std::vector<NetworkInterface> available)
    : std::runtime_error(explain(name, reason, available)),
      name_(std::move(name)),
      reason_(reason),
      available_(std::move(available))
{
}

std::optional<NetworkInterface> interfaceNamed(const std::vector<NetworkInterface>& interfaces,
                                               const std::string& text)
{
    auto found = std::find_if(interfaces.begin(), interfaces.end(),
                              [&](const NetworkInterface& each) { return each.name == text; });
    if (found == interfaces.end() && isDecimal(text)) {
        const unsigned index = unsigned(std::stoul(text));
        found = std::find_if(interfaces.begin(), interfaces.end(),
                             [index](const NetworkInterface& each) { return each.index == index; });
    }
    if (found == interfaces.end())
        return std::nullopt;
    return *found;
}

NetworkInterface findInterface(const std::vector<NetworkInterface>& interfaces, const std::string& text)
{
    const std::optional<NetworkInterface> found = interfaceNamed(interfaces, text);
    if (!found)
        throw InterfaceError(text, InterfaceError::Reason::Unknown, interfaces);
    if (found->addresses.empty())
        throw InterfaceError(text, InterfaceError::Reason::NoIPv4Address, interfaces);
    return *found;
}

NetworkInterface findInterface(const std::string& text)
{
    // The list is a temporary that ends with this statement; the result is a copy and outlives it.
    return findInterface(listInterfaces(), text);
}

}  // namespace net
