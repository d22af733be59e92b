#include "Interrupt.h"

#include "ExitStatus.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace flash {
namespace {

// Set by every target's thread of a station and read by the signal handler, or the
// other way round: atomics, which a handler may touch when they are lock-free.
std::atomic<bool> deferred = false;
std::atomic<bool> requested = false;
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int)
{
    if (!deferred)
        std::_Exit(kInterrupted);
    requested = true;
    std::signal(SIGINT, onInterrupt);  // some systems reset the handler on delivery
}

}  // namespace

void installInterruptHandler()
{
    std::signal(SIGINT, onInterrupt);
}

void deferInterrupts()
{
    deferred = true;
}

bool interruptRequested()
{
    return requested;
}

}  // namespace flash
