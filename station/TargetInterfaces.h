#pragma once

#include "net/NetworkInterface.h"

#include <optional>
#include <string>
#include <vector>

namespace station {

// Two names of targets that are one interface, its name and its index say: two
// transfers would run into one controller at once.
struct SameInterfaceTwice {
    std::string first;          // as the first name gave it
    std::string second;         // as the second did
    std::string interfaceName;  // the system's name of it
};

// The check of the interfaces that name targets, among the system's interfaces:
// raises net::InterfaceError for the first that it has not, or has without an IPv4
// address; else gives the first two that are one interface, if two are.
std::optional<SameInterfaceTwice> sameInterfaceTwice(const std::vector<std::string>& names,
                                                     const std::vector<net::NetworkInterface>& system);

}  // namespace station
