#include "Interrupt.h"

#include "ExitStatus.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace flash {
namespace {

// Set by every target's thread of a station and read by the signal handler, or the
// other way round: atomics, which a handler may touch when they are lock-free. A
// line counts the presses.
std::atomic<bool> deferred = false;
std::atomic<int> presses = 0;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void onInterrupt(int)
{
    if (!deferred)
        std::_Exit(kInterrupted);
    presses.fetch_add(1);
    std::signal(SIGINT, onInterrupt);  // some systems reset the handler on delivery
}

}  // namespace

void installInterruptHandler()
{
    std::signal(SIGINT, onInterrupt);
}

void installLineInterruptHandler()
{
    deferred = true;
    std::signal(SIGINT, onInterrupt);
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

}  // namespace flash
