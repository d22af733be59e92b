// The interface listing on Windows: GetAdaptersAddresses, with each adapter's
// friendly name ("Wi-Fi 2"), the name Windows shows its user.

#include "net/NetworkInterface.h"

#include "net/SocketError.h"
#include "net/WideTextWin32.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <vector>

namespace net {

std::vector<NetworkInterface> listInterfaces()
{
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The list may grow between asking its size and fetching it: ask again then.
    std::vector<unsigned char> buffer(16 * 1024);
    ULONG size = ULONG(buffer.size());
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The starting value of result lets the first round run. On overflow the call writes the size
    // it needs into size, and the next round resizes to that. Four rounds bound the loop; if the
    // last still overflows, the code is raised below.
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_INET, flags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    // The system has no addresses to report, which counts as an empty list and not as a failure.
    if (result == ERROR_NO_DATA)
        return {};
    // GetAdaptersAddresses returns its error code directly, so result is used and not the
    // last-error value.
    if (result != NO_ERROR)
        throw SocketError::fromCode(int(result));

    std::vector<NetworkInterface> interfaces;
    // The entries and what they point to lie inside buffer, which must stay alive and unresized
    // during this walk.
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        NetworkInterface added;
        added.name = sys::utf8(adapter->FriendlyName);
        added.index = adapter->IfIndex;
        added.up = adapter->OperStatus == IfOperStatusUp;
        added.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
            const SOCKADDR* address = unicast->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != AF_INET)
                continue;
            const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
            added.addresses.push_back({ntohl(ipv4->sin_addr.s_addr), int(unicast->OnLinkPrefixLength)});
        }
        // An adapter without IPv4 addresses is added too, so findInterface can report it as
        // lacking one and not as unknown.
        interfaces.push_back(std::move(added));
    }
    return interfaces;
}

}  // namespace net
