// The neighbour table on Windows: GetIpNetTable2, IPv4 entries with a hardware
// address the system has confirmed or still holds as usable.

#include "net/HardwareAddress.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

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
        if (!usable || entry.PhysicalAddressLength == 0)
            continue;
        table.push_back({ntohl(entry.Address.Ipv4.sin_addr.s_addr), unsigned(entry.InterfaceIndex),
                         hardwareAddressText({entry.PhysicalAddress, entry.PhysicalAddressLength})});
    }
    FreeMibTable(rows);
    return table;
}

}  // namespace net
