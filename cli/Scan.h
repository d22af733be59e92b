#pragma once

#include "TargetsRun.h"
#include "net/InterfaceLock.h"
#include "net/NetworkInterface.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace flash {

// One interface as scan lists it, and whether detection goes through it.
struct ScanInterface {
    net::NetworkInterface networkInterface;
    // The address the row shows: the one whose subnet holds the adapter's address,
    // else the first; none when the interface has no IPv4 address.
    std::optional<net::InterfaceAddress> address;
    // false: down (or without a carrier), without IPv4, off the adapter's subnet,
    // loopback for a broadcast, or held by another program; nothing is sent through it
    bool probed = false;
    std::optional<net::InterfaceHolder> heldBy;  // the program that talks through it
};

// Which interfaces scan lists and looks through: the --interface ones, or else every
// interface but loopback (loopback too when its subnet holds the adapter's address).
// It sends only through those that are up and hold the adapter's address
// (hostAddress) in their subnet, so that a datagram for the adapter never goes to
// another network's router; with --broadcast through every one but loopback that is
// up and has an IPv4 address, the broadcast staying on its link.
std::vector<ScanInterface> scanPlan(const std::vector<net::NetworkInterface>& interfaces, const FlashOptions& options,
                                    std::optional<std::uint32_t> hostAddress);

// The locks of the interfaces plan probes, held by scan while they live. One that
// another program holds is probed no more, since detection there would send its
// commands into that program's transfer: its row says who holds it.
std::vector<net::InterfaceLock> holdProbedInterfaces(std::vector<ScanInterface>& plan);

// Detection through every probed interface of plan at once (targets: one for each,
// in plan's order), then the report below. Exit status 0 when an adapter answered.
int runScan(const FlashOptions& options, const std::vector<ScanInterface>& plan, const std::vector<TargetLink>& targets,
            const Streams& streams, const Interruption& interruption = {});

// What scan tells from the detections' results (one for each probed interface of
// plan, in plan's order): a row for every interface of plan with its name, its
// address and what answered, or which socket error came back and what it means.
// When nothing answered, the causes in plain words. With --json one object per
// interface and a summary. Returns the exit status: 0 when an adapter answered, 4
// when nothing was probed, else the highest status of the detections (1 when each
// ended with a socket error).
int reportScan(const FlashOptions& options, const std::vector<ScanInterface>& plan,
               const std::vector<station::OperationResult>& results, const Streams& streams);

}  // namespace flash
