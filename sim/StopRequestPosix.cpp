#include "sim/StopRequest.h"

#include <pthread.h>
#include <signal.h>

namespace sim {
namespace {

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

// Blocked before the adapter's thread starts, so that thread inherits the mask and
// only sigwait() in main sees the signals.
void prepareForStopRequest()
{
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void waitForStopRequest()
{
    const sigset_t signals = stopSignals();
    int received = 0;
    sigwait(&signals, &received);
}

}  // namespace sim
