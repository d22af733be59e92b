// The places of a line over the system's interfaces hold them while they live: a
// second line on one of them, named by its name or its index, is refused with the
// program that holds it, and may start once the first has ended.

#include "net/InterfaceLock.h"
#include "net/NetworkInterface.h"
#include "station/LinkPlaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

// Loopback: the one interface every machine has, with an IPv4 address.
std::unique_ptr<station::LinkPlaces> placesOn(const std::string& interfaceName, const std::string& program)
{
    return std::make_unique<station::LinkPlaces>(std::vector<std::string>{interfaceName}, "127.0.0.1", "FW.ZNVF",
                                                 nullptr, program);
}

std::optional<std::string> refusal(const std::string& interfaceName)
{
    try {
        placesOn(interfaceName, "zenvar-station");
        return std::nullopt;
    } catch (const net::InterfaceInUse& refused) {
        return refused.what();
    }
}

TEST(LinkPlaces, AnInterfaceOfARunningLineIsRefusedToAnotherByItsNameOrIndex)
{
    const net::NetworkInterface loopback = net::findInterface("lo");
    {
        const auto first = placesOn("lo", "zenvar-flash line");
        for (const std::string& name : {std::string("lo"), std::to_string(loopback.index)}) {
            const auto refused = refusal(name);
            ASSERT_TRUE(refused) << name;
            EXPECT_TRUE(refused->starts_with("lo is in use by zenvar-flash line (process ")) << *refused;
        }
    }
    EXPECT_FALSE(refusal("lo")) << "the first line has ended";
}

}  // namespace
