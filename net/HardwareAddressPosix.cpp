// The neighbour table on Linux: /proc/net/arp, the table of the network namespace
// the program runs in, readable without privileges.

#include "net/HardwareAddress.h"

#include <net/if.h>

#include <fstream>
#include <iterator>

namespace net {

std::vector<Neighbour> neighbourTable()
{
    std::ifstream file("/proc/net/arp");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return parseArpTable(text, [](const std::string& device) { return unsigned(::if_nametoindex(device.c_str())); });
}

}  // namespace net
