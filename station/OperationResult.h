#pragma once

#include "update/AdapterSession.h"

#include <chrono>
#include <string>

namespace station {

enum class Operation { Version, Update, Detect };

// How one operation against one adapter ended, as every front end reports it.
struct OperationResult {
    Operation operation = Operation::Version;
    int status = 0;               // the command line's exit status for it
    std::string outcome;          // a word for scripts: "completed", "transfer-failed", ...
    std::string message;          // what the user is told
    std::string detail;           // and then: which file and why, what an error means
    zenvar::SessionReport report;  // what detection found and the transfer did
    std::string hardwareAddress;  // the adapter's, "aa:bb:cc:dd:ee:ff"; empty: unknown
    std::string recordPath;       // empty: no record kept
    std::chrono::system_clock::time_point startedAt{};
    std::chrono::milliseconds duration{0};

    bool succeeded() const { return status == 0; }
};

}  // namespace station
