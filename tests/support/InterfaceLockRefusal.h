#pragma once

#include "net/InterfaceLock.h"

#include <optional>
#include <string>

// The refusal that taking the lock of interfaceName meets now; nothing when it could
// be taken (and then it is let go again at once).
inline std::optional<net::InterfaceInUse> lockRefusal(const std::string& interfaceName)
{
    try {
        net::InterfaceLock taken(interfaceName, "the second program");
        return std::nullopt;
    } catch (const net::InterfaceInUse& refused) {
        return refused;
    }
}
