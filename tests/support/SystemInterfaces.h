#pragma once

// Network interfaces as a test makes them up, for what looks at the system's list.

#include "net/NetworkInterface.h"

#include <string>
#include <utility>
#include <vector>

inline net::NetworkInterface interface(const std::string& name, std::vector<net::InterfaceAddress> addresses,
                                       bool up = true, bool loopback = false)
{
    net::NetworkInterface each;
    each.name = name;
    each.addresses = std::move(addresses);
    each.up = up;
    each.loopback = loopback;
    return each;
}
