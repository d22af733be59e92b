// Which interfaces scan lists and which it sends through: never one whose subnet does
// not hold the adapter's address, so that no datagram for the adapter goes to another
// network's router.

#include "Scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kAdapter = 0xC0A80401;  // 192.168.4.1

net::NetworkInterface interface(const std::string& name, std::vector<net::InterfaceAddress> addresses, bool up = true,
                                bool loopback = false)
{
    net::NetworkInterface each;
    each.name = name;
    each.addresses = std::move(addresses);
    each.up = up;
    each.loopback = loopback;
    return each;
}

const std::vector<net::NetworkInterface> kInterfaces = {
    interface("lo", {{0x7F000001, 8}}, true, true),
    interface("eth0", {{0x0A000005, 24}}),          // the office: 10.0.0.5/24
    interface("wlan1", {{0xC0A80402, 24}}),         // joined to an adapter
    interface("wlan2", {{0xC0A80402, 24}}, false),  // joined, but down
    interface("wlan3", {}),                         // no IPv4 address
    interface("wlan4", {{0x0A000005, 8}, {0xC0A80403, 24}}),  // a second address on the adapter's subnet
};

std::vector<std::string> shown(const std::vector<flash::ScanInterface>& plan, bool probed)
{
    std::vector<std::string> names;
    for (const auto& row : plan) {
        if (row.probed == probed)
            names.push_back(row.networkInterface.name);
    }
    return names;
}

TEST(ScanPlan, SendsOnlyThroughUpInterfacesOnTheAdaptersSubnet)
{
    flash::FlashOptions options;
    const auto plan = flash::scanPlan(kInterfaces, options, kAdapter);
    EXPECT_EQ(shown(plan, true), (std::vector<std::string>{"wlan1", "wlan4"}));
    EXPECT_EQ(shown(plan, false), (std::vector<std::string>{"eth0", "wlan2", "wlan3"}));

    // Each row shows the address on the adapter's subnet, not merely the first.
    for (const auto& row : plan) {
        const std::string shown = row.address ? row.address->toString() : "-";
        const std::string expected = row.networkInterface.name == "wlan4" ? "192.168.4.3/24"
                                     : row.networkInterface.name == "wlan3" ? "-"
                                                                            : row.networkInterface.addresses[0].toString();
        EXPECT_EQ(shown, expected) << row.networkInterface.name;
    }

    // An address that is no adapter's: nothing is on its subnet.
    EXPECT_TRUE(shown(flash::scanPlan(kInterfaces, options, 0xC0A80501), true).empty());
    // A host that could not be looked up: nothing is sent anywhere.
    EXPECT_TRUE(shown(flash::scanPlan(kInterfaces, options, std::nullopt), true).empty());
}

TEST(ScanPlan, BroadcastGoesThroughEveryUpInterfaceWithAnAddress)
{
    flash::FlashOptions options;
    options.broadcast = true;
    const auto plan = flash::scanPlan(kInterfaces, options, std::nullopt);
    EXPECT_EQ(shown(plan, true), (std::vector<std::string>{"eth0", "wlan1", "wlan4"}));
}

TEST(ScanPlan, NamedInterfacesInTheirOrderUnderTheSameRule)
{
    flash::FlashOptions options;
    options.interfaces = {"wlan4", "eth0", "wlan1"};
    const auto plan = flash::scanPlan(kInterfaces, options, kAdapter);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(shown(plan, true), (std::vector<std::string>{"wlan4", "wlan1"}));
    EXPECT_EQ(shown(plan, false), std::vector<std::string>{"eth0"});

    options.interfaces = {"wlan9"};
    EXPECT_THROW(flash::scanPlan(kInterfaces, options, kAdapter), net::InterfaceError);
}

// An adapter on this computer (the simulated one on 127.0.0.1) is reached through
// loopback, named or not; loopback is otherwise left out, and a broadcast never goes
// through it.
TEST(ScanPlan, LoopbackWhenItsSubnetHoldsTheAdapter)
{
    constexpr std::uint32_t kThisComputer = 0x7F000001;
    flash::FlashOptions options;
    options.host = "127.0.0.1";
    options.interfaces = {"lo"};
    EXPECT_EQ(shown(flash::scanPlan(kInterfaces, options, kThisComputer), true), std::vector<std::string>{"lo"});

    options.interfaces = {};
    auto plan = flash::scanPlan(kInterfaces, options, kThisComputer);
    EXPECT_EQ(shown(plan, true), std::vector<std::string>{"lo"});
    EXPECT_EQ(plan.size(), kInterfaces.size());

    plan = flash::scanPlan(kInterfaces, {}, kAdapter);
    EXPECT_TRUE(std::none_of(plan.begin(), plan.end(), [](const auto& row) { return row.networkInterface.loopback; }));

    options.broadcast = true;
    options.interfaces = {"lo", "wlan1"};
    EXPECT_EQ(shown(flash::scanPlan(kInterfaces, options, std::nullopt), true), std::vector<std::string>{"wlan1"});
}

}  // namespace
