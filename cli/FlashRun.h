#pragma once

#include "FlashCommandLine.h"
#include "link/ComPort.h"

#include <ostream>

namespace flash {

// Where a run of zenvar-flash writes: the result on out, messages and progress on
// messages (standard error), the datagrams on trace (none when null).
struct Streams {
    std::ostream& out;
    std::ostream& messages;
    bool messagesOnTerminal = false;
    std::ostream* trace = nullptr;
};

// Runs the version, update or detect command over the link and tells how it went.
// Returns the exit status.
int runCommand(const FlashOptions& options, zenvar::TCOMPort& link, const Streams& streams);

}  // namespace flash
