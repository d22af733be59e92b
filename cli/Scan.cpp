#include "Scan.h"

#include "DetectionReport.h"
#include "ExitStatus.h"
#include "JsonLine.h"

#include <algorithm>

namespace flash {
namespace {

std::string addressText(const net::NetworkInterface& networkInterface)
{
    return networkInterface.addresses.empty() ? "-" : networkInterface.addresses.front().toString();
}

// Why nothing is sent through an interface.
std::string notProbedText(const net::NetworkInterface& networkInterface, const FlashOptions& options)
{
    if (!networkInterface.up)
        return "down; nothing sent";
    if (networkInterface.addresses.empty())
        return "no IPv4 address; nothing sent";
    return "not on the subnet of " + options.host + "; nothing sent";
}

// What answered behind a probed interface, from its detection's JSON.
std::string answerText(const nlohmann::ordered_json& found)
{
    if (found.value("outcome", "") == "system-error")
        return "error: " + found.value("message", "");
    if (found["state"].is_null())
        return "nothing answered";
    std::string text = found["state"] == "bootloader" ? "boot loader ready" : "firmware " + found.value("version", "");
    if (found.value("simpleBusMode", false))
        text += ", simple bus mode";
    return text;
}

}  // namespace

std::vector<ScanInterface> scanPlan(const std::vector<net::NetworkInterface>& interfaces, const FlashOptions& options,
                                    std::optional<std::uint32_t> hostAddress)
{
    std::vector<ScanInterface> plan;
    auto add = [&](const net::NetworkInterface& each) {
        const bool reaches = options.broadcast ? !each.addresses.empty()
                                               : hostAddress && each.subnetHolds(*hostAddress);
        plan.push_back({each, each.up && !each.loopback && reaches});
    };
    if (!options.interfaces.empty()) {
        for (const std::string& name : options.interfaces)
            add(net::findInterface(interfaces, name));
        return plan;
    }
    for (const net::NetworkInterface& each : interfaces) {
        if (!each.loopback)
            add(each);
    }
    return plan;
}

int runScan(const FlashOptions& options, const std::vector<ScanInterface>& plan, const std::vector<Target>& targets,
            const Streams& streams, const Interruption& interruption)
{
    FlashOptions detect = options;
    detect.command = Command::Detect;
    const std::vector<TargetResult> results = runTargets(detect, targets, streams, interruption);

    std::vector<std::string> probedNames;
    int answered = 0;
    std::vector<int> statuses;
    std::string rows;
    std::size_t nameWidth = 0, addressWidth = 0;
    for (const ScanInterface& row : plan) {
        nameWidth = std::max(nameWidth, row.networkInterface.name.size());
        addressWidth = std::max(addressWidth, addressText(row.networkInterface).size());
    }
    for (std::size_t next = 0; const ScanInterface& row : plan) {
        const net::NetworkInterface& each = row.networkInterface;
        nlohmann::ordered_json json;
        json["operation"] = "scan";
        json["interface"] = each.name;
        json["address"] = each.addresses.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(addressText(each));
        json["probed"] = row.probed;
        std::string what;
        if (row.probed) {
            const TargetResult& result = results.at(next++);
            probedNames.push_back(each.name);
            statuses.push_back(result.status);
            answered += result.status == kSuccess ? 1 : 0;
            what = answerText(result.json);
            json["state"] = result.json["state"];
            json["version"] = result.json.value("version", nlohmann::ordered_json(nullptr));
            json["simpleBusMode"] = result.json.value("simpleBusMode", nlohmann::ordered_json(nullptr));
            json["exitStatus"] = result.status;
            json["message"] = what;
        } else {
            what = notProbedText(each, options);
            json["state"] = nullptr;
            json["version"] = nullptr;
            json["simpleBusMode"] = nullptr;
            json["exitStatus"] = nullptr;
            json["message"] = what;
        }
        if (options.json) {
            streams.out << jsonLine(json) << "\n";
        } else {
            std::string name = each.name, address = addressText(each);
            name.resize(nameWidth, ' ');
            address.resize(addressWidth, ' ');
            rows += name + "  " + address + "  " + what + "\n";
        }
    }

    const int status = answered > 0 ? kSuccess : probedNames.empty() ? kNoAdapter : stationExitStatus(statuses);
    if (options.json) {
        nlohmann::ordered_json summary;
        summary["operation"] = "scan";
        summary["summary"] = true;
        summary["exitStatus"] = status;
        summary["interfaces"] = plan.size();
        summary["probed"] = probedNames;
        summary["answered"] = answered;
        streams.out << jsonLine(summary) << std::endl;
        return status;
    }

    std::string notes;
    if (probedNames.size() > 1 && options.interfaces.empty() && !options.broadcast) {
        notes += std::to_string(probedNames.size()) + " interfaces have an address in the subnet of " + options.host +
                 ":";
        for (const std::string& name : probedNames)
            notes += " " + name;
        notes += ". Without --interface the system's routing table picks one of them for every run;\n"
                 "name the one to use with --interface NAME.\n";
    }
    if (answered == 0) {
        notes += "No adapter answered.\n";
        if (probedNames.empty() && !options.broadcast)
            notes += noInterfaceOnTheSubnet(options.host);
        else
            notes += usualCauses(options);
    }
    streams.out << rows << notes << std::flush;
    return status;
}

}  // namespace flash
