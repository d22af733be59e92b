// The interface listing on Linux: getifaddrs gives one entry per interface and
// address family; the AF_PACKET entry names every interface, IPv4 or not. An IPv4
// entry carries its address's label instead of the interface's name: "eth0" itself,
// or for an extra address with a label of its own (ip address add ... label eth0:1)
// that label, the interface's name, a colon and a suffix. Interface names never hold a
// colon, so the name is the label's part before it.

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
#include <string>

namespace net {

std::vector<NetworkInterface> listInterfaces()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        throw SocketError::fromCode(errno);

    std::vector<NetworkInterface> interfaces;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        const std::string label = entry->ifa_name;
        const std::string name = label.substr(0, label.find(':'));
        auto known = std::find_if(interfaces.begin(), interfaces.end(),
                                  [&name](const NetworkInterface& each) { return each.name == name; });
        if (known == interfaces.end()) {
            NetworkInterface added;
            added.name = name;
            added.index = ::if_nametoindex(name.c_str());
            // Administratively up and with a working link (a carrier): a cable in,
            // a WiFi network joined, a veth whose peer is up.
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
