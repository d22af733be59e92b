#pragma once

#include <functional>

namespace flash {

// Ctrl+C. Until the transfer begins it ends the program at once, with status 130:
// nothing has been changed yet. Once the controller is being programmed, stopping
// midway must not leave it guessing, so from deferInterrupts() on Ctrl+C only asks
// the transfer to stop at the next block, where it tells the controller to abort.
void installInterruptHandler();
void deferInterrupts();
bool interruptRequested();

// A production line's Ctrl+C never ends the program at once: the line counts the
// presses (the first finishes the running updates, the second aborts them).
void installLineInterruptHandler();
int interruptsRequested();

// How a run hears that it should stop: the program's Ctrl+C, or a test's wish.
struct Interruption {
    std::function<void()> defer = deferInterrupts;        // the device is accepted: stop midway no more
    std::function<bool()> requested = interruptRequested;  // asked before every block
};

}  // namespace flash
