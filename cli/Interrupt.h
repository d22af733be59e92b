#pragma once

#include "update/SessionObserver.h"

#include <functional>
#include <utility>

namespace flash {

// Ctrl+C, and the signals that ask a program to end as it does: SIGTERM (a service
// manager, a shutdown), SIGHUP (the terminal closed) and SIGPIPE (whoever read
// standard output or error has gone). Until the transfer begins such a signal ends
// the program at once, with 128 + its number (130 for Ctrl+C): nothing has been
// changed yet. Once the controller is being programmed, stopping midway must not
// leave it guessing, so from deferInterrupts() on it only asks the transfer to stop
// at the next block, where it tells the controller to abort; and a write that
// fails meanwhile fails alone.
void installInterruptHandler();
void deferInterrupts();
bool interruptRequested();

// A production line's stop never ends the program at once: the line counts the
// presses (the first finishes the running updates, the second aborts them); any
// other of those signals counts as the second.
void installLineInterruptHandler();
int interruptsRequested();

// The exit status of a run that such a request stopped: 130 after Ctrl+C, 128 + the
// signal's number after another (143 SIGTERM, 129 SIGHUP, 141 SIGPIPE), the last
// one heard counting.
int interruptedStatus();

// How a run hears that it should stop: the program's Ctrl+C, or a test's wish.
struct Interruption {
    std::function<void()> defer = deferInterrupts;        // the device is accepted: stop midway no more
    std::function<bool()> requested = interruptRequested;  // asked before every block
    std::function<int()> status = interruptedStatus;      // the exit status once it has stopped the run
};

// A run's Ctrl+C policy, as its session hears it: once the device is accepted a stop
// signal no longer ends the program but waits for the transfer, which asks for it
// before every block and, hearing it, tells the controller to abort.
class InterruptionPolicy : public zenvar::SessionObserver {
public:
    explicit InterruptionPolicy(Interruption interruption) : interruption_(std::move(interruption)) {}

    void inputsLocked() override { interruption_.defer(); }
    bool stopRequested() override { return interruption_.requested(); }

private:
    const Interruption interruption_;
};

// Per system (InterruptPosix.cpp, InterruptWin32.cpp): has handler hear Ctrl+C and
// whichever of the other signals the system has, the program going on after it.
void catchStopSignals(void (*handler)(int signal));
// The number of Ctrl+C's signal.
int ctrlCSignal();

}  // namespace flash
