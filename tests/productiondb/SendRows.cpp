// send-rows: a process that hands rows to a sender, for the tests that need one to
// kill or two at once, and for the Windows build under Wine.
// send-rows QUEUE_FOLDER STATION FIRST COUNT wait SECONDS  submits units FIRST..FIRST+COUNT-1,
//   then waits until they are delivered; exit status 0 when they were.
// send-rows QUEUE_FOLDER STATION FIRST COUNT hold  submits them and waits to be killed.
// The connection string comes from ZENVAR_TEST_DATABASE, off the command line.

#include "support/SampleRows.h"
#include "productiondb/Sender.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    const char* connection = std::getenv("ZENVAR_TEST_DATABASE");
    if (argc < 6 || connection == nullptr) {
        std::cerr << "usage: ZENVAR_TEST_DATABASE=CONNECTION send-rows QUEUE_FOLDER STATION FIRST COUNT wait SECONDS|hold\n";
        return 2;
    }
    productiondb::SenderOptions options;
    options.queueRoot = argv[1];
    options.firstRetry = std::chrono::milliseconds(50);
    options.longestRetry = std::chrono::milliseconds(200);
    const std::string station = argv[2];
    const int first = std::atoi(argv[3]);
    const int count = std::atoi(argv[4]);
    const std::string then = argv[5];
    productiondb::Sender sender({connection, std::chrono::seconds(5), std::chrono::seconds(5)}, options);
    for (int unit = first; unit < first + count; ++unit) {
        if (const auto failure = sender.submit(sampleEntry(station, unit))) {
            std::cerr << "send-rows: " << *failure << "\n";
            return 1;
        }
    }
    std::cout << "submitted " << count << std::endl;
    if (then == "hold") {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    const int seconds = argc > 6 ? std::atoi(argv[6]) : 60;
    const bool delivered = sender.waitUntilDelivered(std::chrono::seconds(seconds));
    const productiondb::SenderState state = sender.state();
    std::cout << "delivered " << state.delivered << " waiting " << state.waiting << " set aside " << state.setAside
              << std::endl;
    return delivered ? 0 : 1;
}
