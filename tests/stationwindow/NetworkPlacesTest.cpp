// The places the window offers on this computer, in a network namespace of its own:
// each interface with an address on the adapters' subnet, one whose unit is switched
// off (its link without a carrier) too, and no other.

#include "stationwindow/NetworkPlaces.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdlib>
#include <string>

namespace {

TEST(NetworkPlaces, OffersEveryInterfaceOnTheAdaptersSubnetWithALinkOrWithout)
{
    const std::string offered = runIsolated(CLONE_NEWNET, [] {
        // pc1's unit is on; pc2's is off, so pc2 has no carrier; other is off the subnet.
        const char* bench = "ip link set lo up"
                            " && ip link add pc1 type veth peer name unit1 && ip addr add 192.168.4.2/24 dev pc1"
                            " && ip link set pc1 up && ip link set unit1 up"
                            " && ip link add pc2 type veth peer name unit2 && ip addr add 192.168.4.3/24 dev pc2"
                            " && ip link set pc2 up"
                            " && ip link add other type veth peer name elsewhere && ip addr add 10.0.0.2/24 dev other"
                            " && ip link set other up";
        if (std::system(bench) != 0)
            return std::string("<the bench could not be made: run as root>");
        stationwindow::NetworkPlaces places;
        std::string text;
        for (const stationwindow::PlaceChoice& choice : places.choices())
            text += choice.interfaceName + " " + choice.address + "\n";
        return text;
    });
    EXPECT_EQ(offered, "pc1 192.168.4.2/24\npc2 192.168.4.3/24\n");
}

}  // namespace
