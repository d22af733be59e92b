#pragma once

#include "net/SocketError.h"
#include "record/TracingLink.h"
#include "station/ExitStatus.h"
#include "update/AdapterSession.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace station {

enum class Operation { Version, Update, Detect };

// "version", "update", "detect".
const char* operationName(Operation operation);

// How one operation against one adapter ended, as every front end reports it.
struct OperationResult {
    Operation operation = Operation::Version;
    ExitStatus status = kSuccess;
    std::string outcome;          // a word for scripts: "completed", "transfer-failed", ...
    std::string message;          // what the user is told
    std::string detail;           // and then: which file and why, what an error means
    zenvar::SessionReport report;  // what detection found and the transfer did
    std::string hardwareAddress;  // the adapter's, "aa:bb:cc:dd:ee:ff"; empty: unknown
    std::string recordPath;       // empty: no record kept
    std::string imageSha256;      // of the image the update read, as it sent it; empty: none read
    std::chrono::system_clock::time_point startedAt{};
    std::chrono::milliseconds duration{0};
    // Every exchange with the adapter, and the socket error that ended the
    // operation, if one did: for a report of what was tried.
    std::vector<record::TracingLink::Exchange> exchanges;
    std::optional<net::SocketError> socketError;

    bool succeeded() const { return status == kSuccess; }
};

}  // namespace station
