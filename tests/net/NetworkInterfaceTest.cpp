// The interface listing and what is found in it: which interfaces reach a host,
// which one a name or index means, and the error that lists them all.

#include "net/NetworkInterface.h"
#include "net/UdpSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#ifndef _WIN32
#include <net/if.h>
#endif

namespace {

using net::InterfaceAddress;
using net::InterfaceError;
using net::NetworkInterface;

// Packs four octets with the first on top, so ipv4(192, 168, 4, 1) is 0xC0A80401. Octets must not
// exceed 255, or their upper bits would run into the neighbouring octet.
constexpr std::uint32_t ipv4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    return a << 24 | b << 16 | c << 8 | d;
}

const std::vector<NetworkInterface> kInterfaces{
    {"lo", 1, {{ipv4(127, 0, 0, 1), 8}}, true, true},
    {"eth0", 2, {{ipv4(10, 0, 0, 5), 24}}, true, false},
    {"Wi-Fi 2", 7, {{ipv4(192, 168, 4, 2), 24}}, true, false},
    {"wlan1", 8, {{ipv4(192, 168, 4, 3), 24}}, false, false},
    {"eth1", 9, {}, true, false},
    {"usb0", 12, {{ipv4(10, 1, 0, 1), 16}, {ipv4(192, 168, 4, 9), 24}}, true, false},
};

// Keeps the order of the list, so comparing names also checks the order of the interfaces.
std::vector<std::string> names(const std::vector<NetworkInterface>& interfaces)
{
    std::vector<std::string> result;
    for (const auto& each : interfaces)
        result.push_back(each.name);
    return result;
}

TEST(InterfaceListing, LoopbackIsListedUpWithItsAddressAndPrefix)
{
    // This is the listing of the machine the test runs on, so only the loopback interface, which
    // is expected on any of them, is examined.
    const std::vector<NetworkInterface> interfaces = net::listInterfaces();
    const auto loopback = std::find_if(interfaces.begin(), interfaces.end(),
                                       [](const NetworkInterface& each) { return each.loopback; });
    ASSERT_NE(loopback, interfaces.end()) << "listed: " << ::testing::PrintToString(names(interfaces));
    EXPECT_TRUE(loopback->up);
    EXPECT_FALSE(loopback->name.empty());
    EXPECT_NE(loopback->index, 0u);
    // Searches the whole list because the interface may carry further addresses; address and
    // prefix length must both match.
    EXPECT_NE(std::find(loopback->addresses.begin(), loopback->addresses.end(),
                        InterfaceAddress{ipv4(127, 0, 0, 1), 8}),
              loopback->addresses.end())
        << loopback->toString();
#ifndef _WIN32
    EXPECT_EQ(loopback->name, "lo");
    EXPECT_EQ(loopback->index, ::if_nametoindex("lo"));
#endif
    // Each interface once, however many addresses it has.
    std::vector<std::string> listed = names(interfaces);
    // adjacent_find sees only equal neighbours, so the names must be sorted for it to find every
    // duplicate.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end());
}

TEST(InterfaceListing, InterfacesReachingAHostAreThoseUpWithItInTheirSubnet)
{
    struct Case {
        std::uint32_t host;
        std::vector<std::string> expected;
    };
    for (const Case& row : {
             Case{ipv4(192, 168, 4, 1), {"Wi-Fi 2", "usb0"}},  // wlan1 is down; usb0 by its second address
             Case{ipv4(127, 0, 0, 1), {"lo"}},
             Case{ipv4(10, 0, 0, 255), {"eth0"}},
             Case{ipv4(10, 1, 200, 3), {"usb0"}},
             Case{ipv4(10, 0, 1, 1), {}},  // beside eth0's /24, outside usb0's 10.1/16
             Case{ipv4(8, 8, 8, 8), {}},
         })
        EXPECT_EQ(names(net::interfacesReaching(kInterfaces, row.host)), row.expected)
            << net::Endpoint{row.host, 0}.toString();

    // The address through which an interface reaches a host: usb0's second.
    EXPECT_EQ(kInterfaces[5].addressFor(ipv4(192, 168, 4, 1)), (InterfaceAddress{ipv4(192, 168, 4, 9), 24}));
    EXPECT_EQ(kInterfaces[5].addressFor(ipv4(10, 1, 2, 3)), (InterfaceAddress{ipv4(10, 1, 0, 1), 16}));
    EXPECT_EQ(kInterfaces[5].addressFor(ipv4(8, 8, 8, 8)), std::nullopt);
    EXPECT_EQ(kInterfaces[4].addressFor(ipv4(192, 168, 4, 1)), std::nullopt);

    // The limits of the prefix length. With 0 no bits are compared and any host matches; it needs
    // care in a mask calculation, since shifting a 32-bit value by 32 is undefined in C++. With 32
    // only the address itself matches.
    EXPECT_TRUE((InterfaceAddress{ipv4(192, 168, 4, 2), 0}.subnetHolds(ipv4(8, 8, 8, 8))));
    EXPECT_TRUE((InterfaceAddress{ipv4(192, 168, 4, 2), 32}.subnetHolds(ipv4(192, 168, 4, 2))));
    EXPECT_FALSE((InterfaceAddress{ipv4(192, 168, 4, 2), 32}.subnetHolds(ipv4(192, 168, 4, 3))));
    // A /25 splits the last octet in half: 2 lies in 0 to 127 and 200 in 128 to 255, so a /24
    // would hold this host but a /25 does not.
    EXPECT_FALSE((InterfaceAddress{ipv4(192, 168, 4, 2), 25}.subnetHolds(ipv4(192, 168, 4, 200))));
}

TEST(InterfaceListing, DescribesEachInterfaceInOneLine)
{
    // Lines up with kInterfaces by position, so an entry added there needs its line here. The
    // error messages tested further down are built from the same descriptions.
    const std::array<std::string, 6> expected{"lo 127.0.0.1/8 up loopback",
                                              "eth0 10.0.0.5/24 up",
                                              "Wi-Fi 2 192.168.4.2/24 up",
                                              "wlan1 192.168.4.3/24 down",
                                              "eth1 (no IPv4 address) up",
                                              "usb0 10.1.0.1/16 192.168.4.9/24 up"};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(kInterfaces[i].toString(), expected[i]);
}

TEST(FindInterface, ByNameOrIndexAndOnlyWithAnIPv4Address)
{
    // The text may be a name, spaces included, or an index written in digits.
    EXPECT_EQ(net::findInterface(kInterfaces, "Wi-Fi 2").index, 7u);
    EXPECT_EQ(net::findInterface(kInterfaces, "7").name, "Wi-Fi 2");
    EXPECT_EQ(net::findInterface(kInterfaces, "wlan1").name, "wlan1");  // down, but it exists

    struct Refusal {
        std::string text;
        InterfaceError::Reason reason;
        std::string message;
    };
    // Ends every refusal in the table below, so that the user sees the possible choices. The
    // leading space separates it from the sentence before it, and a full stop follows the last
    // entry.
    const std::string listing = " Interfaces: lo 127.0.0.1/8 up loopback; eth0 10.0.0.5/24 up; Wi-Fi 2 "
                                "192.168.4.2/24 up; wlan1 192.168.4.3/24 down; eth1 (no IPv4 address) up; usb0 "
                                "10.1.0.1/16 192.168.4.9/24 up.";
    // Names must match exactly, so "wi-fi 2" is unknown. The hint about a label appears only if
    // the part before the colon is a listed interface: usb0 is, wlan9 is not. "9" does find eth1
    // by its index and is refused for the missing address, but the message quotes the text as
    // given.
    for (const Refusal& row : {
             Refusal{"wlan9", InterfaceError::Reason::Unknown, "Unknown interface \"wlan9\"." + listing},
             Refusal{"wi-fi 2", InterfaceError::Reason::Unknown, "Unknown interface \"wi-fi 2\"." + listing},
             Refusal{"99", InterfaceError::Reason::Unknown, "Unknown interface \"99\"." + listing},
             Refusal{"", InterfaceError::Reason::Unknown, "Unknown interface \"\"." + listing},
             // An address's label, as ifconfig shows it: the interface is named.
             Refusal{"usb0:1", InterfaceError::Reason::Unknown,
                     "Unknown interface \"usb0:1\". It is the label of an address of usb0: name the interface, usb0." +
                         listing},
             Refusal{"wlan9:1", InterfaceError::Reason::Unknown, "Unknown interface \"wlan9:1\"." + listing},
             Refusal{"eth1", InterfaceError::Reason::NoIPv4Address,
                     "Interface \"eth1\" has no IPv4 address." + listing},
             Refusal{"9", InterfaceError::Reason::NoIPv4Address, "Interface \"9\" has no IPv4 address." + listing},
         }) {
        try {
            net::findInterface(kInterfaces, row.text);
            ADD_FAILURE() << "found \"" << row.text << "\"";
        } catch (const InterfaceError& error) {
            EXPECT_EQ(error.name(), row.text);
            EXPECT_EQ(error.reason(), row.reason) << row.text;
            EXPECT_EQ(error.what(), row.message);
            // The error carries the full list, including interfaces that are down or have no
            // address, not just those that could be chosen.
            EXPECT_EQ(names(error.available()), names(kInterfaces));
        }
    }

    try {
        // With an empty list there is nothing to enumerate, so a sentence of its own takes the
        // place of the listing.
        net::findInterface({}, "eth0");
        ADD_FAILURE() << "found eth0 in no interfaces";
    } catch (const InterfaceError& error) {
        EXPECT_EQ(std::string(error.what()), "Unknown interface \"eth0\". This computer has no network interfaces.");
    }
}

// Bound to the loopback interface, a socket reaches 127.0.0.1 and hears its answer.
TEST(InterfaceBinding, SocketBoundToLoopbackTalksThroughIt)
{
    const std::vector<NetworkInterface> interfaces = net::listInterfaces();
    const auto loopback = std::find_if(interfaces.begin(), interfaces.end(),
                                       [](const NetworkInterface& each) { return each.loopback; });
    ASSERT_NE(loopback, interfaces.end());

    net::UdpSocket peer = net::UdpSocket::bound({net::kLoopbackAddress, 0});
    // Takes the whole listed entry, not just a name, so the listing has to come first.
    net::UdpSocket bound = net::UdpSocket::boundToInterface(*loopback);
    const std::string question = "I1.";
    bound.sendTo(question.data(), question.size(), peer.localEndpoint());

    std::array<char, 64> buffer{};
    ASSERT_TRUE(peer.waitReadable(2000));
    const net::Datagram arrived = peer.receive(buffer.data(), buffer.size());
    EXPECT_EQ(std::string(buffer.data(), arrived.length), question);
    EXPECT_EQ(arrived.source.address, net::kLoopbackAddress);

    // The answer goes to the source address of the question, which is how the peer learns the port
    // of the bound socket. It therefore has to receive before it can reply.
    peer.sendTo("ok", 2, arrived.source);
    ASSERT_TRUE(bound.waitReadable(2000));
    EXPECT_EQ(bound.receive(buffer.data(), buffer.size()).length, 2u);
}

}  // namespace
