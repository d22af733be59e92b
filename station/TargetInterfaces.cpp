#include "station/TargetInterfaces.h"

namespace station {
namespace {

// One device however it is named: its index says so, or its name when the system gave it none.
bool sameInterface(const net::NetworkInterface& a, const net::NetworkInterface& b)
{
    return a.index != 0 ? a.index == b.index : a.name == b.name;
}

}  // namespace

std::optional<SameInterfaceTwice> sameInterfaceTwice(const std::vector<std::string>& names,
                                                     const std::vector<net::NetworkInterface>& system)
{
    std::vector<net::NetworkInterface> found;
    for (const std::string& name : names)
        found.push_back(net::findInterface(system, name));
    for (std::size_t second = 1; second < found.size(); ++second) {
        for (std::size_t first = 0; first < second; ++first) {
            if (sameInterface(found[first], found[second]))
                return SameInterfaceTwice{names[first], names[second], found[first].name};
        }
    }
    return std::nullopt;
}

}  // namespace station
