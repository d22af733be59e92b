// zenvar-sim: the simulated adapter as a process of its own, for end-to-end runs.

#include "ProductVersion.h"
#include "options/ProgramArguments.h"
#include "options/Utf8Console.h"
#include "net/SocketError.h"
#include "sim/SimAdapter.h"
#include "sim/SampleImage.h"
#include "sim/SimCommandLine.h"
#include "sim/StopRequest.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& image)
{
    std::ofstream file(zenvar::argumentPath(path), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    // Closed before the state is read, so a failure while flushing the last bytes counts too. A
    // file that could not be opened also ends in false, since the stream has already failed and
    // the write does nothing.
    file.close();
    return bool(file);
}

}  // namespace

int main(int argc, char** argv)
{
    const zenvar::Utf8Console console;  // paths in messages are UTF-8
    sim::SimCommandLine commandLine;
    try {
        commandLine = sim::parseCommandLine(zenvar::programArguments(argc, argv));
    } catch (const std::invalid_argument& error) {
        std::cerr << "zenvar-sim: " << error.what() << "\nTry 'zenvar-sim --help'.\n";
        return 2;
    }
    // Help wins over version, and both win over the sample image; none of the three binds a
    // socket.
    if (commandLine.help) {
        std::cout << sim::usageText();
        return 0;
    }
    if (commandLine.showVersion) {
        std::cout << productVersionLine("zenvar-sim");
        return 0;
    }
    if (!commandLine.sampleImagePath.empty()) {
        if (writeFile(commandLine.sampleImagePath, sim::sampleImage()))
            return 0;
        std::cerr << "zenvar-sim: cannot write the sample image to '" << commandLine.sampleImagePath << "'\n";
        return 1;
    }

    // Taken before the adapter exists, so no datagram can carry an earlier time and logged times
    // do not go negative.
    const auto start = std::chrono::steady_clock::now();
    // Declared before adapter and so destroyed after it: the observer keeps a reference to the log
    // and runs on the adapter's thread.
    std::ofstream log;
    if (!commandLine.logPath.empty()) {
        log.open(zenvar::argumentPath(commandLine.logPath), std::ios::app);
        if (!log) {
            std::cerr << "zenvar-sim: cannot open log file '" << commandLine.logPath << "'\n";
            return 1;
        }
    }

    // The adapter's constructor starts a thread, so this has to come before emplace.
    sim::prepareForStopRequest();

    std::optional<sim::SimAdapter> adapter;
    try {
        adapter.emplace(commandLine.options, commandLine.bindTo);
    } catch (const net::SocketError& error) {
        std::cerr << "zenvar-sim: cannot bind " << commandLine.bindTo.toString() << ": " << error.what() << "\n";
        return 1;
    }
    if (log.is_open()) {
        adapter->setObserver([&log, start](const sim::ReceivedDatagram& datagram, int dataBlock) {
            // Flushed per line so that a test can read the log while the adapter runs.
            log << sim::formatLogLine(datagram, dataBlock, start) << std::endl;
        });
    }
    // Printed once the socket is bound and flushed at once, so a waiting script can read the real
    // port even when 0 was asked for.
    std::cout << "zenvar-sim listening on " << adapter->endpoint().toString() << std::endl;

    sim::waitForStopRequest();
    // Joins the adapter's thread, so neither the image nor the log changes while they are written
    // out below.
    adapter->stop();

    int status = 0;
    if (!commandLine.imageOutPath.empty() && !writeFile(commandLine.imageOutPath, adapter->image())) {
        std::cerr << "zenvar-sim: cannot write image file '" << commandLine.imageOutPath << "'\n";
        status = 1;
    }
    log.flush();
    return status;
}
