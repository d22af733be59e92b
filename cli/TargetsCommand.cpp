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

bool runsSeveralTargets(const CommandLine& commandLine)
{
    return commandLine.command == Command::Scan ||
           (commandLine.run.interfaces.size() > 1 &&
            (commandLine.command == Command::Version || commandLine.command == Command::Update));
}

std::optional<std::string> interfaceProblem(const std::vector<std::string>& names,
                                            const std::vector<net::NetworkInterface>& system)
{
    try {
        if (const auto twice = station::sameInterfaceTwice(names, system))
            return "--interface " + twice->first + " and --interface " + twice->second + " are the same interface, " +
                   twice->interfaceName + ": each interface names one target";
    } catch (const net::InterfaceError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

std::optional<std::string> interfaceProblem(const std::vector<std::string>& names)
{
    if (names.empty())
        return std::nullopt;
    return interfaceProblem(names, net::listInterfaces());
}

std::vector<net::InterfaceLock> holdInterfaces(const CommandLine& commandLine)
{
    std::vector<net::InterfaceLock> held;
    if (commandLine.command == Command::Line || commandLine.command == Command::Scan)
        return held;
    for (const std::string& name : commandLine.run.interfaces)
        held.push_back(net::lockInterfaceNamed(name, std::string("zenvar-flash ") + commandWord(commandLine.command)));
    return held;
}

int runSeveralTargets(const CommandLine& commandLine, const Output& output, std::ostream* trace)
{
    const RunRequest& run = commandLine.run;
    std::deque<zenvar::TCOMPort> links;  // a deque: the targets refer to its links
    std::vector<TargetLink> targets;
    auto addTarget = [&](const std::string& interfaceName) {
        links.emplace_back().InterfaceName = interfaceName;
        targets.push_back({interfaceName, links.back()});
    };

    if (commandLine.command != Command::Scan) {
        for (const std::string& name : run.interfaces)
            addTarget(name);
        return runTargetsCommand(run, targets, output, trace);
    }

    std::optional<std::uint32_t> hostAddress;
    if (!run.broadcast) {
        hostAddress = net::lookUpIPv4(run.host);
        if (!hostAddress) {
            output.messages << "zenvar-flash: the host name " << run.host << " is not known to this computer\n";
            return kNoAdapter;
        }
    }
    std::vector<station::ScanInterface> plan =
        station::scanPlan(net::listInterfaces(), run.interfaces, run.broadcast, hostAddress);
    const std::vector<net::InterfaceLock> held = station::holdProbedInterfaces(plan, "zenvar-flash scan");
    for (const station::ScanInterface& row : plan) {
        if (row.probed())
            addTarget(row.networkInterface.name);
    }
    return runScan(run, plan, targets, output, trace);
}

}  // namespace flash
