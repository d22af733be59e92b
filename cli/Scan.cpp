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
std::string notProbedText(const ScanInterface& row, const RunRequest& run)
{
    switch (*row.notProbed) {
    case NotProbed::HeldByAnother:
        return "in use by " + net::holderDescription(*row.heldBy) + "; nothing sent";
    case NotProbed::Down: return "down; nothing sent";
    case NotProbed::NoIPv4Address: return "no IPv4 address; nothing sent";
    case NotProbed::LoopbackBroadcast: return "loopback: no adapter hears a broadcast there; nothing sent";
    case NotProbed::OffSubnet: break;
    }
    return "not on the subnet of " + run.host + "; nothing sent";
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

// Gives JSON null for a value that was not learned, so that its key is still there. The value is
// built before the call either way; known only decides whether it is kept.
Json orNull(bool known, Json value)
{
    return known ? std::move(value) : Json();
}

}  // namespace

int runScan(const RunRequest& run, const std::vector<ScanInterface>& plan, const std::vector<TargetLink>& targets,
            const Output& output, std::ostream* trace, const Interruption& interruption)
{
    std::vector<TargetEnd> ends = runTargets(run, targets, output, trace, interruption);
    std::vector<station::OperationResult> results;
    for (const TargetEnd& end : ends)
        results.push_back(end.result);
    return reportScan(run, plan, results, output,
                      [&ends](std::size_t probed, const std::string& row) { ends[probed].finishRecord(row); });
}

int reportScan(const RunRequest& run, const std::vector<ScanInterface>& plan,
               const std::vector<station::OperationResult>& results, const Output& output,
               const std::function<void(std::size_t probed, const std::string& row)>& shown)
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
        const std::size_t probed = next;
        if (row.probed()) {
            const station::OperationResult& result = results.at(next++);
            const zenvar::SessionReport& found = result.report;
            probedNames.push_back(each.name);
            statuses.push_back(result.status);
            answered += result.status == kSuccess ? 1 : 0;
            what = answerText(result, run.host);
            json["state"] = orNull(found.adapterFound, zenvar::controllerStateWord(found.bootloader));
            json["version"] = orNull(found.adapterFound, found.version);
            json["simpleBusMode"] = orNull(found.adapterFound, found.simpleBusMode);
            json["hardwareAddress"] = textOrNull(result.hardwareAddress);
            json["exitStatus"] = result.status;
            json["message"] = what;
            // A socket error's meaning, and its number, as the detection gave them.
            if (const std::string detail = resultDetail(result, run); !detail.empty())
                json["detail"] = detail;
            if (result.socketError)
                json["errorCode"] = result.socketError->code();
        } else {
            what = notProbedText(row, run);
            json["state"] = nullptr;
            json["version"] = nullptr;
            json["simpleBusMode"] = nullptr;
            json["hardwareAddress"] = nullptr;
            json["exitStatus"] = nullptr;
            json["message"] = what;
        }
        std::string line;
        if (output.choice.json) {
            line = jsonLine(json) + "\n";
            output.out << line;
        } else {
            std::string name = each.name, address = addressText(row);
            name.resize(nameWidth, ' ');
            address.resize(addressWidth, ' ');
            line = name + "  " + address + "  " + what + "\n";
            rows += line;
        }
        if (row.probed() && shown)
            shown(probed, line);
    }

    const int status = answered > 0 ? kSuccess : probedNames.empty() ? kNoAdapter : station::targetsExitStatus(statuses);
    if (output.choice.json) {
        Json summary;
        summary["operation"] = "scan";
        summary["summary"] = true;
        summary["exitStatus"] = status;
        summary["interfaces"] = plan.size();
        summary["probed"] = probedNames;
        summary["answered"] = answered;
        output.out << jsonLine(summary) << std::endl;
        return status;
    }

    std::string notes;
    if (probedNames.size() > 1 && run.interfaces.empty() && !run.broadcast) {
        notes += std::to_string(probedNames.size()) + " interfaces have an address in the subnet of " + run.host +
                 ":";
        for (const std::string& name : probedNames)
            notes += " " + name;
        notes += ". Without --interface the system's routing table picks one of them for every run;\n"
                 "name the one to use with --interface NAME.\n";
    }
    if (answered == 0) {
        notes += "No adapter answered.\n";
        if (probedNames.empty() && !run.broadcast)
            notes += noInterfaceOnTheSubnet(run.host);
        else
            notes += usualCauses(run);
    }
    output.out << rows << notes << std::flush;
    return status;
}

}  // namespace flash
