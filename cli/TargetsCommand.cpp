#include "TargetsCommand.h"

#include "ExitStatus.h"
#include "Scan.h"
#include "TargetsRun.h"
#include "link/ComPort.h"
#include "net/HostLookup.h"
#include "net/NetworkInterface.h"
#include "station/ScanPlan.h"
#include "station/TargetInterfaces.h"

#include <deque>

namespace flash {

bool runsSeveralTargets(const FlashOptions& options)
{
    return options.command == Command::Scan ||
           (options.interfaces.size() > 1 && (options.command == Command::Version || options.command == Command::Update));
}

std::optional<std::string> interfaceProblem(const FlashOptions& options,
                                            const std::vector<net::NetworkInterface>& interfaces)
{
    try {
        if (const auto twice = station::sameInterfaceTwice(options.interfaces, interfaces))
            return "--interface " + twice->first + " and --interface " + twice->second + " are the same interface, " +
                   twice->interfaceName + ": each interface names one target";
    } catch (const net::InterfaceError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

std::optional<std::string> interfaceProblem(const FlashOptions& options)
{
    if (options.interfaces.empty())
        return std::nullopt;
    return interfaceProblem(options, net::listInterfaces());
}

std::vector<net::InterfaceLock> holdInterfaces(const FlashOptions& options)
{
    std::vector<net::InterfaceLock> held;
    if (options.command == Command::Line || options.command == Command::Scan)
        return held;
    for (const std::string& name : options.interfaces)
        held.push_back(net::lockInterfaceNamed(name, std::string("zenvar-flash ") + commandWord(options.command)));
    return held;
}

int runSeveralTargets(const FlashOptions& options, const Streams& streams)
{
    std::deque<zenvar::TCOMPort> links;  // a deque: the targets refer to its links
    std::vector<TargetLink> targets;
    auto addTarget = [&](const std::string& interfaceName) {
        links.emplace_back().InterfaceName = interfaceName;
        targets.push_back({interfaceName, links.back()});
    };

    if (options.command != Command::Scan) {
        for (const std::string& name : options.interfaces)
            addTarget(name);
        return runTargetsCommand(options, targets, streams);
    }

    std::optional<std::uint32_t> hostAddress;
    if (!options.broadcast) {
        hostAddress = net::lookUpIPv4(options.host);
        if (!hostAddress) {
            streams.messages << "zenvar-flash: the host name " << options.host << " is not known to this computer\n";
            return kNoAdapter;
        }
    }
    std::vector<station::ScanInterface> plan =
        station::scanPlan(net::listInterfaces(), options.interfaces, options.broadcast, hostAddress);
    const std::vector<net::InterfaceLock> held = station::holdProbedInterfaces(plan, "zenvar-flash scan");
    for (const station::ScanInterface& row : plan) {
        if (row.probed())
            addTarget(row.networkInterface.name);
    }
    return runScan(options, plan, targets, streams);
}

}  // namespace flash
