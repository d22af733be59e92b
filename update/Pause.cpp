/*
 * Blocks the calling thread for at least the given time.
 */
#include "update/Pause.h"

#include <thread>

namespace zenvar {

void sleepFor(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

}  // namespace zenvar
