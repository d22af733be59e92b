#include "Interrupt.h"

#include "ExitStatus.h"

#include <csignal>
#include <cstdlib>

namespace flash {
namespace {

volatile std::sig_atomic_t deferred = 0;
volatile std::sig_atomic_t requested = 0;

extern "C" void onInterrupt(int)
{
    if (!deferred)
        std::_Exit(kInterrupted);
    requested = 1;
    std::signal(SIGINT, onInterrupt);  // some systems reset the handler on delivery
}

}  // namespace

void installInterruptHandler()
{
    std::signal(SIGINT, onInterrupt);
}

void deferInterrupts()
{
    deferred = 1;
}

bool interruptRequested()
{
    return requested != 0;
}

}  // namespace flash
