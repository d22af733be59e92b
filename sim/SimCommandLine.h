#pragma once

#include "net/UdpSocket.h"
#include "sim/SimAdapter.h"

#include <chrono>
#include <string>
#include <vector>

namespace sim {

inline constexpr std::uint16_t kDefaultPort = 11880;

struct SimCommandLine {
    SimOptions options;
    net::Endpoint bindTo{net::kLoopbackAddress, kDefaultPort};
    std::string logPath;       // empty: no log
    std::string imageOutPath;  // empty: the image is not written
    std::string sampleImagePath;  // not empty: write the sample image there and exit
    bool help = false;
    bool showVersion = false;
};

// Reads the arguments after the program name. Raises std::invalid_argument with a
// message for the user on anything it does not accept.
SimCommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();

// One log line, without its line end: milliseconds since start, the length, then
// the bytes with anything outside printable ASCII (and "\") written as \xNN. Data
// commands are shortened to "<data block k, 1024 chars>".
std::string formatLogLine(const ReceivedDatagram& datagram, int dataBlock,
                          std::chrono::steady_clock::time_point start);

}  // namespace sim
