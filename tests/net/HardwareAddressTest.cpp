// The neighbour table as the line reads it: which entries count, and the address's text.

#include "net/HardwareAddress.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using net::Neighbour;

// The first octet sits in the highest byte: 0xC0, 0xA8, 0x04, 0x01 read as 192, 168, 4, 1. So
// kAdapter + 1 is 192.168.4.2.
constexpr std::uint32_t kAdapter = 0xC0A80401;  // 192.168.4.1

// Passed to parseArpTable to turn a device name into an index, so the test needs no real
// interfaces. A name it doesn't know gives 0.
unsigned deviceIndex(const std::string& device)
{
    return device == "pc1" ? 5 : device == "pc2" ? 6 : 0;
}

TEST(HardwareAddress, OnlyCompleteEntriesOfTheArpTableCount)
{
    const std::string table =
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "192.168.4.1      0x1         0x2         02:00:00:00:01:0a     *        pc1\n"
        "192.168.4.1      0x1         0x6         02:00:00:00:02:0b     *        pc2\n"
        "192.168.4.7      0x1         0x0         00:00:00:00:00:00     *        pc1\n"
        "10.0.0.1         0x1         0x2         aa:bb:cc:dd:ee:ff     *        unknown0\n"
        "not-an-address   0x1         0x2         11:22:33:44:55:66     *        pc1\n"
        "192.168.4.300    0x1         0x2         11:22:33:44:55:66     *        pc1\n"
        "192.168.4.9      0x1\n";
    const std::vector<Neighbour> parsed = net::parseArpTable(table, deviceIndex);
    // Of the seven rows three stay. The one with flags 0x0 lacks the 0x2 bit, two have no valid
    // IPv4 address (300 exceeds an octet), and the last breaks off after its type. The assertion
    // ends the test here, since the checks below index up to parsed[2].
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[0].address, kAdapter);
    EXPECT_EQ(parsed[0].interfaceIndex, 5u);
    EXPECT_EQ(parsed[0].hardwareAddress, "02:00:00:00:01:0a");
    EXPECT_EQ(parsed[1].interfaceIndex, 6u);  // permanent and complete (0x6) counts
    EXPECT_EQ(parsed[2].address, 0x0A000001u);
    // A device without an index doesn't drop its row: unknown0 is kept with the 0 that deviceIndex
    // returned.
    EXPECT_EQ(parsed[2].interfaceIndex, 0u);
}

TEST(HardwareAddress, TheSameAddressOnEachInterfaceIsItsOwnUnit)
{
    const std::vector<Neighbour> table{{kAdapter, 5, "02:00:00:00:01:0a"}, {kAdapter, 6, "02:00:00:00:02:0b"}};
    EXPECT_EQ(net::hardwareAddressIn(table, kAdapter, 6), "02:00:00:00:02:0b");
    EXPECT_EQ(net::hardwareAddressIn(table, kAdapter, 5), "02:00:00:00:01:0a");
    EXPECT_EQ(net::hardwareAddressIn(table, kAdapter, 0), "02:00:00:00:01:0a");  // any interface: the first
    EXPECT_EQ(net::hardwareAddressIn(table, kAdapter, 7), std::nullopt);
    // Index 0 widens the search to every interface but not to other addresses.
    EXPECT_EQ(net::hardwareAddressIn(table, kAdapter + 1, 0), std::nullopt);
}

TEST(HardwareAddress, AnInterfaceIsFollowedByItsNameToTheIndexItHasNow)
{
    // pc1 was unplugged and plugged in again: its index is 7 now, where it was 5.
    const std::vector<Neighbour> table{{kAdapter, 5, "02:00:00:00:09:09"},
                                       {kAdapter, 6, "02:00:00:00:02:0b"},
                                       {kAdapter, 7, "02:00:00:00:01:0a"}};
    // The entry left at index 5 comes first in the table, so a lookup that ignored the name or
    // used the old index would answer 02:00:00:00:09:09 for pc1.
    const std::vector<net::NetworkInterface> interfaces{{"pc1", 7, {}, true, false}, {"pc2", 6, {}, true, false}};
    EXPECT_EQ(net::hardwareAddressOn(table, interfaces, kAdapter, "pc1"), "02:00:00:00:01:0a");
    EXPECT_EQ(net::hardwareAddressOn(table, interfaces, kAdapter, "pc2"), "02:00:00:00:02:0b");
    EXPECT_EQ(net::hardwareAddressOn(table, interfaces, kAdapter, "7"), "02:00:00:00:01:0a");  // named by its index
    // An interface that is gone has no neighbour: not the first on any interface.
    EXPECT_EQ(net::hardwareAddressOn(table, interfaces, kAdapter, "pc3"), std::nullopt);
    EXPECT_EQ(net::hardwareAddressOn(table, interfaces, kAdapter, ""), "02:00:00:00:09:09");  // none named: any
}

TEST(HardwareAddress, TextIsLowerCaseHexPairsJoinedByColons)
{
    // 0x00 and 0x04 check that a pair keeps its leading zero, 0x1A and 0xFF that letters come out
    // in lower case.
    const std::array<std::uint8_t, 6> bytes{0x00, 0x1A, 0x2b, 0xC3, 0x04, 0xFF};
    EXPECT_EQ(net::hardwareAddressText(bytes), "00:1a:2b:c3:04:ff");
}

TEST(HardwareAddress, LoopbackHasNone)
{
    // 0x7F000001 is 127.0.0.1. Unlike the lookups above, this call is given no table, and the
    // empty name ties it to no interface.
    EXPECT_EQ(net::hardwareAddressOf(0x7F000001, ""), std::nullopt);
}

}  // namespace
