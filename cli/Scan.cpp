#include "Scan.h"

#include "DetectionReport.h"
#include "ExitStatus.h"
#include "JsonLine.h"
#include "ResultText.h"

#include <algorithm>

namespace flash {
namespace {

using Json = nlohmann::ordered_json;
using station::NotProbed;
using station::ScanInterface;

std::string addressText(const ScanInterface& row)
{
    return row.address ? row.address->toString() : "-";
}

// Why nothing is sent through an interface.
std::string notProbedText(const ScanInterface& row, const FlashOptions& options)
{
    switch (*row.notProbed) {
    case NotProbed::HeldByAnother:
        return "in use by " + net::holderDescription(*row.heldBy) + "; nothing sent";
    case NotProbed::Down: return "down; nothing sent";
    case NotProbed::NoIPv4Address: return "no IPv4 address; nothing sent";
    case NotProbed::LoopbackBroadcast: return "loopback: no adapter hears a broadcast there; nothing sent";
    case NotProbed::OffSubnet: break;
    }
    return "not on the subnet of " + options.host + "; nothing sent";
}

// The socket error that ended a detection, in words a technician reads at a glance,
// then the system's own.
std::string errorText(const station::OperationResult& found, const std::string& host)
{
    const std::string systemWords = record::oneLine(messageText(found));
    std::string words;
    switch (net::socketErrorMeaning(found.socketError ? found.socketError->code() : 0)) {
    case net::SocketErrorMeaning::Refused: words = "refused: something answers at " + host + ", but not an adapter"; break;
    case net::SocketErrorMeaning::Unreachable: words = "unreachable: no way to " + host + " through this interface"; break;
    case net::SocketErrorMeaning::NotPermitted:
        words = "not permitted: a firewall rule on this computer stops the datagrams";
        break;
    case net::SocketErrorMeaning::HostNotFound: words = "unknown host: " + host; break;
    case net::SocketErrorMeaning::Unknown: return "error: " + systemWords;
    }
    return words + " (" + systemWords + ")";
}

// What answered behind a probed interface, from its detection's result.
std::string answerText(const station::OperationResult& found, const std::string& host)
{
    if (found.outcome == station::Outcome::SystemError)
        return errorText(found, host);
    const zenvar::SessionReport& report = found.report;
    if (!report.adapterFound)
        return "nothing answered";
    std::string text = report.bootloader ? "boot loader ready" : "firmware " + report.version;
    if (report.simpleBusMode)
        text += ", simple bus mode";
    if (!found.hardwareAddress.empty())
        text += ", MAC address " + found.hardwareAddress;
    return text;
}

Json orNull(bool known, Json value)
{
    return known ? std::move(value) : Json();
}

}  // namespace

int runScan(const FlashOptions& options, const std::vector<ScanInterface>& plan, const std::vector<TargetLink>& targets,
            const Streams& streams, const Interruption& interruption)
{
    FlashOptions detect = options;
    detect.command = Command::Detect;
    return reportScan(options, plan, runTargets(detect, targets, streams, interruption), streams);
}

int reportScan(const FlashOptions& options, const std::vector<ScanInterface>& plan,
               const std::vector<station::OperationResult>& results, const Streams& streams)
{
    std::vector<std::string> probedNames;
    int answered = 0;
    std::vector<int> statuses;
    std::string rows;
    std::size_t nameWidth = 0, addressWidth = 0;
    for (const ScanInterface& row : plan) {
        nameWidth = std::max(nameWidth, row.networkInterface.name.size());
        addressWidth = std::max(addressWidth, addressText(row).size());
    }
    for (std::size_t next = 0; const ScanInterface& row : plan) {
        const net::NetworkInterface& each = row.networkInterface;
        Json json;
        json["operation"] = "scan";
        json["interface"] = each.name;
        json["address"] = row.address ? Json(addressText(row)) : Json();
        json["probed"] = row.probed();
        std::string what;
        if (row.probed()) {
            const station::OperationResult& result = results.at(next++);
            const zenvar::SessionReport& found = result.report;
            probedNames.push_back(each.name);
            statuses.push_back(result.status);
            answered += result.status == kSuccess ? 1 : 0;
            what = answerText(result, options.host);
            json["state"] = orNull(found.adapterFound, zenvar::controllerStateWord(found.bootloader));
            json["version"] = orNull(found.adapterFound, found.version);
            json["simpleBusMode"] = orNull(found.adapterFound, found.simpleBusMode);
            json["hardwareAddress"] = orNull(!result.hardwareAddress.empty(), result.hardwareAddress);
            json["exitStatus"] = result.status;
            json["message"] = what;
            // A socket error's meaning, and its number, as the detection gave them.
            if (const std::string detail = resultDetail(result, options); !detail.empty())
                json["detail"] = detail;
            if (result.socketError)
                json["errorCode"] = result.socketError->code();
        } else {
            what = notProbedText(row, options);
            json["state"] = nullptr;
            json["version"] = nullptr;
            json["simpleBusMode"] = nullptr;
            json["hardwareAddress"] = nullptr;
            json["exitStatus"] = nullptr;
            json["message"] = what;
        }
        if (options.json) {
            streams.out << jsonLine(json) << "\n";
        } else {
            std::string name = each.name, address = addressText(row);
            name.resize(nameWidth, ' ');
            address.resize(addressWidth, ' ');
            rows += name + "  " + address + "  " + what + "\n";
        }
    }

    const int status = answered > 0 ? kSuccess : probedNames.empty() ? kNoAdapter : station::targetsExitStatus(statuses);
    if (options.json) {
        Json summary;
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
