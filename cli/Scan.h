#pragma once

#include "Station.h"
#include "net/NetworkInterface.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace flash {

// One interface as scan lists it, and whether detection goes through it.
struct ScanInterface {
    net::NetworkInterface networkInterface;
    bool probed = false;  // false: down, without IPv4, or off the adapter's subnet; nothing is sent
};

// Which interfaces scan lists and looks through: the --interface ones, or else every
// interface but loopback. It sends only through those that are up and hold the
// adapter's address (hostAddress) in their subnet, so that a datagram for the adapter
// never goes to another network's router; with --broadcast through every one that is
// up and has an IPv4 address, the broadcast staying on its link.
std::vector<ScanInterface> scanPlan(const std::vector<net::NetworkInterface>& interfaces, const FlashOptions& options,
                                    std::optional<std::uint32_t> hostAddress);

// Detection through every probed interface of plan at once (targets: one for each,
// in plan's order), then a row for every interface of plan: its name, its address
// and what answered. When nothing answered, the causes in plain words. With --json
// one object per interface and a summary. Exit status 0 when an adapter answered.
int runScan(const FlashOptions& options, const std::vector<ScanInterface>& plan, const std::vector<Target>& targets,
            const Streams& streams, const Interruption& interruption = {});

}  // namespace flash
