#pragma once

#include "FlashRun.h"
#include "Interrupt.h"
#include "station/PlaceSource.h"

#include <functional>

namespace flash {

// How the line hears its operator: the program's Ctrl+C and stop signals, or a test's.
struct LineInterrupts {
    // Once the line runs: from here on a stop is counted for it, not obeyed at once.
    std::function<void()> listen = installLineInterruptHandler;
    std::function<int()> presses = interruptsRequested;  // so far; a stop signal counts as the second
    std::function<int()> status = interruptedStatus;     // the exit status once the second has stopped it
};

// zenvar-flash line: a place per --interface (or the one adapter at --host), each
// updating every unit powered on in front of it, until the batch is done or Ctrl+C.
// On a terminal a live table of the places and the totals; elsewhere a line per
// change; with --json a JSON line per unit and a summary. The places come from
// places, the system's network but in tests. Returns the exit status: 0, 130 after
// the second Ctrl+C (128 + the signal after SIGTERM, SIGHUP or a closed output,
// which stop it as the second does), 3 for an image that cannot be opened, 1 when
// the production log cannot be opened, an interface is held by another program, or
// a row is not in the log at the end.
int runLine(const RunRequest& run, const LineRequest& line, const Output& output,
            station::PlaceSource& places = station::networkPlaces(), const LineInterrupts& interrupts = {});

}  // namespace flash
