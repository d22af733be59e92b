// The neighbour table on Windows: GetIpNetTable2, IPv4 entries with a hardware
// address the system has confirmed or still holds as usable. Wine fills the table
// from Linux's, where an entry being resolved holds zeros, and calls it stale.

#include "net/HardwareAddress.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <algorithm>

namespace net {

std::vector<Neighbour> neighbourTable()
{
    std::vector<Neighbour> table;
    MIB_IPNET_TABLE2* rows = nullptr;
    if (GetIpNetTable2(AF_INET, &rows) != NO_ERROR)
        return table;
    for (ULONG row = 0; row < rows->NumEntries; ++row) {
        const MIB_IPNET_ROW2& entry = rows->Table[row];
        const bool usable = entry.State == NlnsReachable || entry.State == NlnsStale || entry.State == NlnsDelay ||
                            entry.State == NlnsProbe || entry.State == NlnsPermanent;
        const std::span<const std::uint8_t> hardware(entry.PhysicalAddress, entry.PhysicalAddressLength);
        const bool known = std::any_of(hardware.begin(), hardware.end(), [](std::uint8_t byte) { return byte != 0; });
        if (!usable || !known)
            continue;
        table.push_back({ntohl(entry.Address.Ipv4.sin_addr.s_addr), unsigned(entry.InterfaceIndex),
                         hardwareAddressText(hardware)});
    }
    FreeMibTable(rows);
    return table;
}

}  // namespace net
