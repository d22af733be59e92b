/*
 * Words the finished result of a detection for a person: who answered and in what state, or what
 * was tried and why nothing may have answered, then one line for each recorded exchange. It sends
 * nothing itself and reads only the result and the request, apart from a look at this computer's
 * interfaces after a failure. Causes go from the particular to the general: the subnet check, then
 * the meaning of the socket error, and the usual list when the error explains nothing. The
 * exported cause functions return whole lines or an empty string, so callers can append them
 * without adding separators.
 */
#include "DetectionReport.h"

#include "link/AdapterLink.h"
#include "net/DatagramText.h"
#include "station/ScanPlan.h"
#include "update/DeviceParameters.h"
#include "update/Messages.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>

namespace flash {
namespace {

std::string plural(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string quoted(const std::string& command)
{
    std::string text = "\"";  // appended, not "\"" + ...: GCC 12 warns falsely about that at -O3
    text += net::datagramText(command);
    text += '"';
    return text;
}

// A plain-words reading of a socket error during detection.
std::string socketErrorCause(const net::SocketError& error, const std::string& host)
{
    switch (net::socketErrorMeaning(error.code())) {
    case net::SocketErrorMeaning::HostNotFound:
        return "This computer's name resolution does not know the host name " + host + ".";
    case net::SocketErrorMeaning::Refused:
        return "The machine at " + host + " refused UDP port 11880: something answers there, but not an adapter.";
    case net::SocketErrorMeaning::Unreachable:
        return "This computer has no way to reach " + host + ": it is not joined to the adapter's network.";
    case net::SocketErrorMeaning::NotPermitted:
        return "A firewall rule on this computer stops the datagrams to " + host +
               ": allow UDP port 11880 for this program.";
    // An error without a known meaning yields an empty string, which likelyCauses takes as the
    // sign to give the usual causes instead.
    case net::SocketErrorMeaning::Unknown:
        break;
    }
    return "";
}

}  // namespace

std::string likelyCauses(const RunRequest& run, const net::SocketError* error)
{
    // The null test has to come first, since detectionReport passes null when the detection ended
    // without a socket error.
    if (error != nullptr && !socketErrorCause(*error, run.host).empty())
        return socketErrorCause(*error, run.host) + "\n";
    return usualCauses(run);
}

std::string detectionReport(const station::OperationResult& detected, const RunRequest& run)
{
    const zenvar::SessionReport& found = detected.report;
    const std::vector<record::TracingLink::Exchange>& exchanges = detected.exchanges;
    // Points into detected, so it is valid for the whole call; null stands for no socket error.
    const net::SocketError* error = detected.socketError ? &*detected.socketError : nullptr;
    std::ostringstream text;
    if (found.adapterFound) {
        // Names the sender of the last exchange as the adapter. This relies on a found adapter
        // having at least one recorded exchange, because back() on an empty vector is undefined.
        const record::TracingLink::Exchange& answer = exchanges.back();
        text << "Adapter found: " << answer.sender.toString() << " answered"
             << (run.broadcast ? " the broadcast" : "") << ".\n";
        if (!detected.hardwareAddress.empty())
            text << "  MAC address:     " << detected.hardwareAddress << "\n";
        text << "  controller:      "
             << (found.bootloader ? "in its boot loader, ready for updating"
                                  : "running its firmware, version " + found.version)
             << "\n";
        text << "  device type:     ";
        // Three results are possible: a type with known parameters is supported, a type without
        // them is shown as unsupported, and a missing type is replaced by the reason it could not
        // be read.
        if (const auto type = found.deviceType)
            text << *type << (zenvar::deviceParameters(*type) ? " (supported)" : " (not supported by this loader)");
        else
            text << "unreadable: " << found.deviceTypeProblem;
        text << "\n  simple bus mode: "
             << (found.simpleBusMode ? "yes (every reply begins with the echo of its command)"
                                     : "no (replies carry no echo)")
             << "\n";
    } else {
        text << zenvar::kCannotConnect << "\n";
        text << "Tried " << (run.broadcast ? "the broadcast address " : "") << run.host
             << ", UDP port 11880.\n";
        if (error != nullptr)
            text << "The system reported: " << record::oneLine(error->what()) << "\n";
    }
    if (!exchanges.empty())
        text << "  exchanges:\n";
    for (const record::TracingLink::Exchange& exchange : exchanges) {
        char time[32];
        // Converted to double before dividing, to keep the fraction: a count of 2340 prints as
        // "2.34 ms". The size given to snprintf bounds the text to the buffer.
        std::snprintf(time, sizeof time, "%.2f ms", double(exchange.roundTrip.count()) / 1000);
        std::string command = quoted(exchange.command);
        // Pads the command to 27 characters so that the results line up. The maximum is needed
        // because resize also shortens, and a longer command would lose its end.
        command.resize(std::max<std::size_t>(command.size(), 27), ' ');
        text << "    " << command << " ";
        // The order decides the wording: an exchange with an error is called failed whatever it
        // received, and the time-out is named only when there was neither an error nor a byte.
        if (!exchange.error.empty())
            text << "failed: " << exchange.error << "\n";
        else if (exchange.received > 0)
            text << "answered with " << plural(exchange.received, "byte", "bytes") << " in " << time << "\n";
        else
            text << "no answer within " << exchange.timeout << " ms\n";
    }
    if (!found.adapterFound) {
        text << notOnTheSubnet(run);
        text << likelyCauses(run, error);
    }
    return text.str();
}

// The interface lookup stands last in the condition, so it is made only for a single address with
// no named interface.
std::string notOnTheSubnet(const RunRequest& run)
{
    // Only this computer's own interfaces can tell; through a named one, or by
    // broadcast, the subnet is not the question.
    if (run.broadcast || !run.interfaces.empty() || !station::noInterfaceReaches(run.host))
        return "";
    return noInterfaceOnTheSubnet(run.host);
}

// Only words the finding and checks nothing; the caller must already know that no interface
// reaches the host.
std::string noInterfaceOnTheSubnet(const std::string& host)
{
    return "No interface of this computer is up with an address in the subnet of " + host +
           ": join the adapter's WiFi network first.\n";
}

std::string usualCauses(const RunRequest& run)
{
    std::string text = "The usual causes:\n"
                       "  - This computer is not joined to the adapter's WiFi network: join it, then try again.\n"
                       "  - A firewall on this computer drops the UDP replies that come back from port 11880:\n"
                       "    allow them for this program.\n";
    // The last cause depends on how the adapter was addressed: a broadcast has no single address
    // that could be wrong, and advising --broadcast would be no help there.
    if (run.broadcast)
        text += "  - No adapter is on the network this computer sends its broadcasts to.\n";
    else
        text += std::string("  - The address is wrong: the adapter answers at ") + zenvar::kAdapterHost +
                " unless it was given another\n"
                "    one. --broadcast reaches an adapter whose address is not known.\n";
    return text;
}

}  // namespace flash
