#pragma once

#include "FlashCommandLine.h"
#include "Interrupt.h"
#include "link/AdapterLink.h"
#include "record/OperationRecord.h"
#include "update/Pause.h"
#include "update/SessionObserver.h"

#include <ostream>

namespace flash {

// Where a run of zenvar-flash writes: the result on out, messages and progress on
// messages (standard error), the datagrams on trace (none when null), and all of it
// with the outcome into the operation's record (none when null).
struct Streams {
    std::ostream& out;
    std::ostream& messages;
    bool messagesOnTerminal = false;
    std::ostream* trace = nullptr;
    record::OperationRecord* record = nullptr;
};

// How a run waits and hears that it should stop: real time and Ctrl+C in the
// program, a recorded pause and a test's wish in tests.
struct RunControls {
    zenvar::Pause pause = zenvar::sleepFor;
    Interruption interruption;
    // Hears the session as the progress report does, when given: a station's table.
    zenvar::SessionObserver* watcher = nullptr;
};

// Runs the version, update or detect command against one adapter over the link and
// tells how it went; finishes the record with the outcome and, when the run failed,
// names it. Everything the run keeps lives in this call, so runs against
// several adapters may go side by side, each on its own thread with its own link and
// streams. Returns the exit status.
int runCommand(const FlashOptions& options, zenvar::AdapterLink& link, const Streams& streams,
               const RunControls& controls = {});

}  // namespace flash
