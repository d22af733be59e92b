// Which rows of the Windows neighbour table tell a unit's hardware address. Wine
// reports no entry as stale, delayed or probed, so only rows made here show that
// the line keeps them.

#include "net/NeighbourRowsWin32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr std::uint32_t kAdapter = 0xC0A80401;  // 192.168.4.1
constexpr std::array<std::uint8_t, 6> kKnown{0x02, 0x00, 0x00, 0x00, 0x01, 0x0a};
constexpr std::array<std::uint8_t, 6> kZeros{};

MIB_IPNET_ROW2 row(NL_NEIGHBOR_STATE state, const std::array<std::uint8_t, 6>& hardware, ULONG interfaceIndex)
{
    MIB_IPNET_ROW2 entry{};
    entry.Address.si_family = AF_INET;
    entry.Address.Ipv4.sin_family = AF_INET;
    entry.Address.Ipv4.sin_addr.s_addr = htonl(kAdapter);
    entry.InterfaceIndex = interfaceIndex;
    entry.State = state;
    entry.PhysicalAddressLength = ULONG(hardware.size());
    std::copy(hardware.begin(), hardware.end(), entry.PhysicalAddress);
    return entry;
}

TEST(NeighbourRows, KnownAddressesTheSystemStillHoldsAreKeptTheRestLeftOut)
{
    const struct {
        const char* name;
        NL_NEIGHBOR_STATE state;
        std::array<std::uint8_t, 6> hardware;
        bool kept;
    } cases[] = {
        {"reachable", NlnsReachable, kKnown, true},
        {"stale", NlnsStale, kKnown, true},
        {"delay", NlnsDelay, kKnown, true},
        {"probe", NlnsProbe, kKnown, true},
        {"permanent", NlnsPermanent, kKnown, true},
        {"incomplete", NlnsIncomplete, kKnown, false},
        {"unreachable", NlnsUnreachable, kKnown, false},
        {"stale, of zeros", NlnsStale, kZeros, false},
        {"reachable, of zeros", NlnsReachable, kZeros, false},
    };
    // Each row on an interface of its own, numbered from 1 in the cases' order.
    std::vector<MIB_IPNET_ROW2> rows;
    for (const auto& each : cases)
        rows.push_back(row(each.state, each.hardware, ULONG(rows.size() + 1)));

    const std::vector<net::Neighbour> table = net::usableNeighbours(rows);
    std::vector<unsigned> indexes;
    for (const net::Neighbour& neighbour : table) {
        indexes.push_back(neighbour.interfaceIndex);
        EXPECT_EQ(neighbour.address, kAdapter);
        EXPECT_EQ(neighbour.hardwareAddress, "02:00:00:00:01:0a");
    }
    for (std::size_t index = 1; index <= std::size(cases); ++index) {
        const bool kept = std::find(indexes.begin(), indexes.end(), index) != indexes.end();
        EXPECT_EQ(kept, cases[index - 1].kept) << cases[index - 1].name;
    }
}

}  // namespace
