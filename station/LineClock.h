#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace station {

// The time a line runs on: how long it has run, and when it tries again the rows
// that wait for its log. The system's steady clock, or a test's virtual time.
class LineClock {
public:
    virtual ~LineClock() = default;

    virtual std::chrono::milliseconds now() = 0;
    // Waits on woken, whose lock is held, until it is notified or moment has come on
    // this clock; it may return early, so the caller looks again at what it waits for.
    virtual void waitUntil(std::condition_variable& woken, std::unique_lock<std::mutex>& lock,
                           std::chrono::milliseconds moment) = 0;
};

// The system's steady clock, the one the programs' lines run on.
LineClock& steadyClock();

}  // namespace station
