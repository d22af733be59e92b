#include "Interrupt.h"

#include "ExitStatus.h"

#include <atomic>
#include <cstdlib>

namespace flash {
namespace {

// Set by the thread of every target of a run and read by the signal handler, or the
// other way round: atomics, which a handler may touch when they are lock-free. A
// line counts the presses.
std::atomic<bool> deferred = false;
std::atomic<int> presses = 0;
std::atomic<int> lastSignal = 0;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

int statusOf(int signal)
{
    return signal == ctrlCSignal() ? int(kInterrupted) : 128 + signal;
}

extern "C" void onStopSignal(int signal)
{
    if (!deferred)
        std::_Exit(statusOf(signal));
    lastSignal = signal;
    if (signal == ctrlCSignal()) {
        presses.fetch_add(1);
    } else {
        // Whoever sent it will not wait for running updates to finish.
        int seen = presses;
        while (seen < 2 && !presses.compare_exchange_weak(seen, 2)) {
        }
    }
}

}  // namespace

void installInterruptHandler()
{
    catchStopSignals(onStopSignal);
}

void installLineInterruptHandler()
{
    deferred = true;
    catchStopSignals(onStopSignal);
}

void deferInterrupts()
{
    deferred = true;
}

bool interruptRequested()
{
    return presses > 0;
}

int interruptsRequested()
{
    return presses;
}

int interruptedStatus()
{
    const int signal = lastSignal;
    return signal == 0 ? int(kInterrupted) : statusOf(signal);
}

}  // namespace flash
