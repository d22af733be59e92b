/*
 * Makes the operations' exit statuses usable in namespace flash without a qualifier and pairs them
 * with the words --help prints. The statuses are defined once, in the station header, so the
 * command line and the operations cannot disagree on a number.
 */
#pragma once

#include "station/ExitStatus.h"

namespace flash {

// zenvar-flash's exit statuses are the operations' own.
using station::ExitStatus;
using enum station::ExitStatus;

// What each status means, for --help (the README has the same table).
struct ExitStatusMeaning {
    ExitStatus status;
    const char* meaning;
};

// helpText prints one line for each row, in this order, so a new status appears in --help only
// once it has a row here.
inline constexpr ExitStatusMeaning kExitStatusTable[] = {
    {kSuccess, "success"},
    {kSystemError, "system error: a socket, file or database error, or a reply that cannot be read"},
    {kBadUsage, "bad usage: the command line is wrong"},
    {kFileRefused, "file refused: it cannot be opened, has the wrong size or is for another device"},
    {kNoAdapter, "no adapter answered"},
    {kUnsupportedDevice, "the controller is not a supported device"},
    {kTransferFailed, "the transfer failed: cycle power to the adapter and try again"},
    {kUnitUnknown, "history: the database holds no update of that unit"},
    {kInterrupted, "interrupted with Ctrl+C"},
    {kHungUp, "stopped as by Ctrl+C because the terminal closed (SIGHUP)"},
    {kOutputClosed, "stopped as by Ctrl+C because standard output or error closed (SIGPIPE)"},
    {kTerminated, "stopped as by Ctrl+C by SIGTERM (a service manager, a shutdown)"},
};

}  // namespace flash
