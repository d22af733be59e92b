#pragma once

#include "FlashCommandLine.h"
#include "Interrupt.h"
#include "link/AdapterLink.h"
#include "record/OperationRecord.h"
#include "station/OperationResult.h"
#include "update/Pause.h"
#include "update/SessionObserver.h"

#include <nlohmann/json.hpp>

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
    // Hears the session as the progress display does, when given: the targets' table.
    zenvar::SessionObserver* watcher = nullptr;
};

// The version, update or detect command of options against one adapter over the
// link, as zenvar-flash runs it: progress on messages (nothing when quiet), the
// datagrams on the trace and into the record, and what a socket error means in the
// words detect uses. The record is left for the caller to finish.
station::OperationResult operate(const FlashOptions& options, zenvar::AdapterLink& link, const Streams& streams,
                                 const RunControls& controls, std::ostream& messages);

// The result as the JSON object a single run prints.
nlohmann::ordered_json resultJson(const station::OperationResult& result, const FlashOptions& options);

// Runs the version, update or detect command against one adapter over the link and
// tells how it went; finishes the record with the outcome and, when the run failed,
// names it. Everything the run keeps lives in this call, so runs against
// several adapters may go side by side, each on its own thread with its own link and
// streams. Returns the exit status.
int runCommand(const FlashOptions& options, zenvar::AdapterLink& link, const Streams& streams,
               const RunControls& controls = {});

}  // namespace flash
