#pragma once

#include <chrono>
#include <functional>

namespace zenvar {

// A plain wait of the calling thread, during which nothing else happens. The
// operations take it from their caller, so that tests can record the pauses
// instead of sitting through them.
using Pause = std::function<void(std::chrono::milliseconds)>;

// The real one.
void sleepFor(std::chrono::milliseconds duration);

}  // namespace zenvar
