#include "station/ScanPlan.h"

#include "net/HostLookup.h"

namespace station {
namespace {

std::optional<NotProbed> whyNotProbed(const net::NetworkInterface& each, bool broadcast,
                                      std::optional<std::uint32_t> hostAddress)
{
    if (broadcast ? each.carriesBroadcast() : hostAddress && each.reaches(*hostAddress))
        return std::nullopt;
    if (!each.up)
        return NotProbed::Down;
    if (each.addresses.empty())
        return NotProbed::NoIPv4Address;
    if (broadcast)
        return NotProbed::LoopbackBroadcast;
    return NotProbed::OffSubnet;
}

}  // namespace

std::vector<ScanInterface> scanPlan(const std::vector<net::NetworkInterface>& interfaces,
                                    const std::vector<std::string>& named, bool broadcast,
                                    std::optional<std::uint32_t> hostAddress)
{
    auto row = [&](const net::NetworkInterface& each) {
        ScanInterface row{each, hostAddress ? each.addressFor(*hostAddress) : std::nullopt,
                          whyNotProbed(each, broadcast, hostAddress), std::nullopt};
        if (!row.address && !each.addresses.empty())
            row.address = each.addresses.front();
        return row;
    };
    std::vector<ScanInterface> plan;
    if (!named.empty()) {
        for (const std::string& name : named)
            plan.push_back(row(net::findInterface(interfaces, name)));
        return plan;
    }
    for (const net::NetworkInterface& each : interfaces) {
        if (!each.loopback || (hostAddress && each.subnetHolds(*hostAddress)))
            plan.push_back(row(each));
    }
    return plan;
}

std::vector<net::InterfaceLock> holdProbedInterfaces(std::vector<ScanInterface>& plan, const std::string& program)
{
    std::vector<net::InterfaceLock> held;
    for (ScanInterface& row : plan) {
        if (!row.probed())
            continue;
        try {
            held.emplace_back(row.networkInterface.name, program);
        } catch (const net::InterfaceInUse& refused) {
            row.notProbed = NotProbed::HeldByAnother;
            row.heldBy = refused.holder();
        }
    }
    return held;
}

bool noInterfaceReaches(const std::string& host)
{
    try {
        const std::optional<std::uint32_t> address = net::lookUpIPv4(host);
        return address && net::interfacesReaching(net::listInterfaces(), *address).empty();
    } catch (const std::exception&) {
        return false;  // the interfaces cannot be listed: no telling
    }
}

}  // namespace station
