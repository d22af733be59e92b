#pragma once

#include "FlashCommandLine.h"
#include "Interrupt.h"
#include "Output.h"
#include "link/AdapterLink.h"
#include "record/OperationRecord.h"
#include "station/OperationRun.h"
#include "update/Pause.h"
#include "update/SessionObserver.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>

namespace flash {

// What a run keeps of itself: its datagrams on a trace, and everything into its
// record for support (none when null).
struct Kept {
    std::ostream* trace = nullptr;
    record::OperationRecord* record = nullptr;
};

// How a run waits and hears that it should stop: real time and Ctrl+C in the
// program, a recorded pause and a test's wish in tests.
struct RunControls {
    zenvar::Pause pause = zenvar::sleepFor;
    Interruption interruption;
};

// The operation run asks for at one adapter, through interfaceName (empty: any).
station::OperationRequest operationRequest(const RunRequest& run, const std::string& interfaceName);

// The operation against one adapter over link, heard by shown and stopped as
// controls say; a signal other than Ctrl+C ends it with its own status.
station::OperationResult operate(const station::OperationRequest& request, zenvar::AdapterLink& link,
                                 zenvar::SessionObserver& shown, const RunControls& controls, const Kept& kept);

// The result as the JSON object a single run through interfaceName prints.
nlohmann::ordered_json resultJson(const station::OperationResult& result, const RunRequest& run,
                                  const std::string& interfaceName);

// Runs the version, update or detect of run against one adapter over the link, as
// zenvar-flash runs it: progress on the messages (nothing when quiet), the datagrams
// on the trace and into the record, what a failure means, and the result; then
// finishes the record with every line shown and, when the run failed, names it.
// Everything the run keeps lives in this call. Returns the exit status.
int runCommand(const RunRequest& run, zenvar::AdapterLink& link, const Output& output, const Kept& kept = {},
               const RunControls& controls = {});

}  // namespace flash
