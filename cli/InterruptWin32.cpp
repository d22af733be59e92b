#include "Interrupt.h"

#include <csignal>

namespace flash {
namespace {

void (*heard)(int signal) = nullptr;

// The C runtime hears Ctrl+C from the console, and sets its handler back to the
// default as it delivers it.
extern "C" void onCtrlC(int signal)
{
    std::signal(SIGINT, onCtrlC);
    heard(signal);
}

}  // namespace

// Windows has no other of those signals.
void catchStopSignals(void (*handler)(int signal))
{
    heard = handler;
    std::signal(SIGINT, onCtrlC);
}

int ctrlCSignal()
{
    return SIGINT;
}

}  // namespace flash
