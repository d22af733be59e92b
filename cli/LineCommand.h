#pragma once

#include "FlashRun.h"

namespace flash {

// zenvar-flash line: a place per --interface (or the one adapter at --host), each
// updating every unit powered on in front of it, until the batch is done or Ctrl+C.
// On a terminal a live table of the places and the totals; elsewhere a line per
// change; with --json a JSON line per unit and a summary. Returns the exit status:
// 0, 130 after the second Ctrl+C, 1 when the production log cannot be opened.
int runLine(const FlashOptions& options, const Streams& streams);

}  // namespace flash
