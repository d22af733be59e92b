#pragma once

namespace station {

// How an operation ends, as zenvar-flash's exit status and the production log's
// column. Scripts rely on them, so a status never changes its meaning.
enum ExitStatus : int {
    kSuccess = 0,
    kSystemError = 1,
    kBadUsage = 2,
    kFileRefused = 3,
    kNoAdapter = 4,
    kUnsupportedDevice = 5,
    kTransferFailed = 6,
    kUnitUnknown = 7,  // history: the database holds no update of the unit
    kInterrupted = 130,
    // Stopped as Ctrl+C stops it by another signal: 128 + its number.
    kHungUp = 129,        // SIGHUP: the terminal closed
    kOutputClosed = 141,  // SIGPIPE: whoever read standard output or error has gone
    kTerminated = 143,    // SIGTERM: a service manager, a shutdown
};

}  // namespace station
