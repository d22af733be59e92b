// The plan of a scan: which interfaces it lists and which it sends through (never
// one whose subnet does not hold the adapter's address, so that no datagram for the
// adapter goes to another network's router), and why it leaves each of the others.

#include "station/ScanPlan.h"
#include "support/SystemInterfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kAdapter = 0xC0A80401;  // 192.168.4.1

const std::vector<net::NetworkInterface> kInterfaces = {
    interface("lo", {{0x7F000001, 8}}, true, true),
    interface("eth0", {{0x0A000005, 24}}),          // the office: 10.0.0.5/24
    interface("wlan1", {{0xC0A80402, 24}}),         // joined to an adapter
    interface("wlan2", {{0xC0A80402, 24}}, false),  // joined, but down
    interface("wlan3", {}),                         // no IPv4 address
    interface("wlan4", {{0x0A000005, 8}, {0xC0A80403, 24}}),  // a second address on the adapter's subnet
};

using station::NotProbed;

std::vector<std::string> shown(const std::vector<station::ScanInterface>& plan, bool probed)
{
    std::vector<std::string> names;
    for (const auto& row : plan) {
        if (row.probed() == probed)
            names.push_back(row.networkInterface.name);
    }
    return names;
}

TEST(ScanPlan, SendsOnlyThroughUpInterfacesOnTheAdaptersSubnet)
{
    const auto plan = station::scanPlan(kInterfaces, {}, false, kAdapter);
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

    std::map<std::string, std::optional<NotProbed>> why;
    for (const auto& row : plan)
        why[row.networkInterface.name] = row.notProbed;
    EXPECT_EQ(why, (std::map<std::string, std::optional<NotProbed>>{{"eth0", NotProbed::OffSubnet},
                                                                   {"wlan1", std::nullopt},
                                                                   {"wlan2", NotProbed::Down},
                                                                   {"wlan3", NotProbed::NoIPv4Address},
                                                                   {"wlan4", std::nullopt}}));

    // One that is down says so, whatever else it lacks.
    EXPECT_EQ(station::scanPlan({interface("wlan5", {}, false)}, {}, false, kAdapter).at(0).notProbed, NotProbed::Down);

    // An address that is no adapter's: nothing is on its subnet.
    EXPECT_TRUE(shown(station::scanPlan(kInterfaces, {}, false, 0xC0A80501), true).empty());
    // A host that could not be looked up: nothing is sent anywhere.
    EXPECT_TRUE(shown(station::scanPlan(kInterfaces, {}, false, std::nullopt), true).empty());
}

TEST(ScanPlan, BroadcastGoesThroughEveryUpInterfaceWithAnAddress)
{
    const auto plan = station::scanPlan(kInterfaces, {}, true, std::nullopt);
    EXPECT_EQ(shown(plan, true), (std::vector<std::string>{"eth0", "wlan1", "wlan4"}));
    // Named, loopback is listed, and left alone for a reason of its own.
    const auto named = station::scanPlan(kInterfaces, {"lo", "wlan2"}, true, std::nullopt);
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].notProbed, NotProbed::LoopbackBroadcast);
    EXPECT_EQ(named[1].notProbed, NotProbed::Down);
}

TEST(ScanPlan, NamedInterfacesInTheirOrderUnderTheSameRule)
{
    const auto plan = station::scanPlan(kInterfaces, {"wlan4", "eth0", "wlan1"}, false, kAdapter);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(shown(plan, true), (std::vector<std::string>{"wlan4", "wlan1"}));
    EXPECT_EQ(shown(plan, false), std::vector<std::string>{"eth0"});

    EXPECT_THROW(station::scanPlan(kInterfaces, {"wlan9"}, false, kAdapter), net::InterfaceError);
}

// An adapter on this computer (the simulated one on 127.0.0.1) is reached through
// loopback, named or not; loopback is otherwise left out, and a broadcast never goes
// through it.
TEST(ScanPlan, LoopbackWhenItsSubnetHoldsTheAdapter)
{
    constexpr std::uint32_t kThisComputer = 0x7F000001;
    EXPECT_EQ(shown(station::scanPlan(kInterfaces, {"lo"}, false, kThisComputer), true), std::vector<std::string>{"lo"});

    auto plan = station::scanPlan(kInterfaces, {}, false, kThisComputer);
    EXPECT_EQ(shown(plan, true), std::vector<std::string>{"lo"});
    EXPECT_EQ(plan.size(), kInterfaces.size());

    plan = station::scanPlan(kInterfaces, {}, false, kAdapter);
    EXPECT_TRUE(std::none_of(plan.begin(), plan.end(), [](const auto& row) { return row.networkInterface.loopback; }));

    EXPECT_EQ(shown(station::scanPlan(kInterfaces, {"lo", "wlan1"}, true, std::nullopt), true),
              std::vector<std::string>{"wlan1"});
}

}  // namespace
