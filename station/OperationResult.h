#pragma once

#include "net/SocketError.h"
#include "record/TracingLink.h"
#include "station/ExitStatus.h"
#include "update/AdapterSession.h"
#include "update/UpdateOutcome.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace station {

enum class Operation { Version, Update, Detect };

// "version", "update", "detect".
const char* operationName(Operation operation);

// How one operation against one adapter ended.
enum class Outcome {
    // An update's own (zenvar::UpdateOutcome).
    FileOpenError,
    NoAdapter,
    UnsupportedDevice,
    WrongFileSize,
    WrongDevice,
    TransferFailed,
    Interrupted,
    Completed,
    // The other operations', and what any of them may end with.
    VersionRead,
    AdapterFound,
    UnreadableDeviceType,  // the firmware's answer holds no readable device type
    SystemError,           // an error was raised: ErrorSource says where
};

Outcome outcomeOf(zenvar::UpdateOutcome outcome);
// The word scripts and records know an outcome by: "completed", "transfer-failed",
// "version", "found", "system-error", ...
const char* outcomeWord(Outcome outcome);

// Where the error that ended an operation came from, as far as a front end tells
// them apart.
enum class ErrorSource {
    None,
    Run,        // the link, the system, the adapter's reply: whatever the run raised
    ImageFile,  // reading the firmware file
    Start,      // the operation's thread could not be started: it never ran
};

// How one operation against one adapter ended, as values every front end reports
// in its own words.
struct OperationResult {
    Operation operation = Operation::Version;
    ExitStatus status = kSuccess;
    Outcome outcome = Outcome::Completed;
    zenvar::SessionReport report;  // what detection found, the transfer did and the image lacked
    // The error that ended it, when one was raised: where it came from and its own
    // text ("Socket Error # 111" and the description on their own lines, a reply that
    // holds no device type, ...), and a socket error whole, with its number.
    ErrorSource errorSource = ErrorSource::None;
    std::string errorText;
    std::optional<net::SocketError> socketError;
    std::string hardwareAddress;  // the adapter's, "aa:bb:cc:dd:ee:ff"; empty: unknown
    std::string recordPath;       // empty: no record kept
    std::string imageSha256;      // of the image the update read, as it sent it; empty: none read
    std::chrono::system_clock::time_point startedAt{};
    std::chrono::milliseconds duration{0};
    // Every exchange with the adapter: for a report of what was tried.
    std::vector<record::TracingLink::Exchange> exchanges;

    bool succeeded() const { return status == kSuccess; }
};

// What a single operation tells the user of its end, word for word as every front
// end tells it: the text of its outcome (update/Messages.h), the version it read, or
// the raised error's own text; nothing for a detection.
std::string resultMessage(const OperationResult& result);

}  // namespace station
