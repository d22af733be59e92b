#pragma once

namespace sim {

// How the zenvar-sim program learns that it should stop: SIGINT or SIGTERM on
// Linux (StopRequestPosix.cpp); Ctrl+C, Ctrl+Break or the console closing on
// Windows (StopRequestWin32.cpp).

// Call before any other thread starts, so that the request reaches the waiting one.
void prepareForStopRequest();
// Returns once the request came.
void waitForStopRequest();

}  // namespace sim
