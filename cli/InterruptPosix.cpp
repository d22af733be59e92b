#include "Interrupt.h"

#include <csignal>

namespace flash {

void catchStopSignals(void (*handler)(int signal))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A write to standard output or error that a signal interrupts carries on.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        ::sigaction(signal, &action, nullptr);
}

int ctrlCSignal()
{
    return SIGINT;
}

}  // namespace flash
