// The interface listing on Linux: getifaddrs gives one entry per interface and
// address family; the AF_PACKET entry names every interface, IPv4 or not.

#include "net/NetworkInterface.h"

#include "net/SocketError.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <arpa/inet.h>

#include <algorithm>
#include <bit>
#include <cerrno>

namespace net {

std::vector<NetworkInterface> listInterfaces()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        throw SocketError::fromCode(errno);

    std::vector<NetworkInterface> interfaces;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        auto known = std::find_if(interfaces.begin(), interfaces.end(),
                                  [entry](const NetworkInterface& each) { return each.name == entry->ifa_name; });
        if (known == interfaces.end()) {
            NetworkInterface added;
            added.name = entry->ifa_name;
            added.index = ::if_nametoindex(entry->ifa_name);
            // Administratively up and with a working link.
            added.up = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
            added.loopback = entry->ifa_flags & IFF_LOOPBACK;
            known = interfaces.insert(interfaces.end(), std::move(added));
        }
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET && entry->ifa_netmask != nullptr) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            const auto* mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
            known->addresses.push_back(
                {ntohl(address->sin_addr.s_addr), std::popcount(std::uint32_t(mask->sin_addr.s_addr))});
        }
    }
    ::freeifaddrs(list);
    return interfaces;
}

}  // namespace net
