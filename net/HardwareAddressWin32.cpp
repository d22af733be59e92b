// The neighbour table on Windows: GetIpNetTable2, the rows NeighbourRowsWin32.h
// lets through.

#include "net/HardwareAddress.h"
#include "net/NeighbourRowsWin32.h"

#include <algorithm>

namespace net {

std::vector<Neighbour> usableNeighbours(std::span<const MIB_IPNET_ROW2> rows)
{
    std::vector<Neighbour> table;
    for (const MIB_IPNET_ROW2& entry : rows) {
        const bool usable = entry.State == NlnsReachable || entry.State == NlnsStale || entry.State == NlnsDelay ||
                            entry.State == NlnsProbe || entry.State == NlnsPermanent;
        const std::span<const std::uint8_t> hardware(entry.PhysicalAddress, entry.PhysicalAddressLength);
        const bool known = std::any_of(hardware.begin(), hardware.end(), [](std::uint8_t byte) { return byte != 0; });
        if (!usable || !known)
            continue;
        table.push_back({ntohl(entry.Address.Ipv4.sin_addr.s_addr), unsigned(entry.InterfaceIndex),
                         hardwareAddressText(hardware)});
    }
    return table;
}

std::vector<Neighbour> neighbourTable()
{
    MIB_IPNET_TABLE2* rows = nullptr;
    if (GetIpNetTable2(AF_INET, &rows) != NO_ERROR)
        return {};
    std::vector<Neighbour> table = usableNeighbours({rows->Table, rows->NumEntries});
    FreeMibTable(rows);
    return table;
}

}  // namespace net
