#pragma once

#include "FlashRun.h"
#include "record/ProductionLog.h"
#include "station/ProductionLine.h"

#include <functional>
#include <vector>

namespace flash {

// zenvar-flash line: a place per --interface (or the one adapter at --host), each
// updating every unit powered on in front of it, until the batch is done or Ctrl+C.
// On a terminal a live table of the places and the totals; elsewhere a line per
// change; with --json a JSON line per unit and a summary. Returns the exit status:
// 0, 130 after the second Ctrl+C (128 + the signal after SIGTERM, SIGHUP or a closed
// output, which stop it as the second does), 1 when the production log cannot be
// opened or an interface is held by another program.
int runLine(const RunRequest& run, const LineRequest& line, const Output& output);

// How the line hears its operator: the program's Ctrl+C and stop signals, or a test's.
struct LineInterrupts {
    std::function<int()> presses = interruptsRequested;  // so far; a stop signal counts as the second
    std::function<int()> status = interruptedStatus;     // the exit status once the second has stopped it
};

// The line of run on places (their interface names; empty: the one at --host),
// every unit's outcome a row of log when there is one; as runLine once it has made
// its places and opened its log. Returns the exit status: 0, or after the second
// Ctrl+C (or a stop signal) interrupts.status().
int runLineAt(const RunRequest& run, const LineRequest& line, const Output& output,
              const std::vector<station::PlaceSetup>& places, record::ProductionLog* log,
              const LineInterrupts& interrupts = {});

}  // namespace flash
