#pragma once

#include "station/LineClock.h"

#include <atomic>
#include <chrono>

// A line's clock in virtual time: it stands still until the test moves it on, from
// any thread. A wait looks at it again every millisecond of real time, so that a
// move is seen without the clock knowing who waits.
class VirtualClock : public station::LineClock {
public:
    std::chrono::milliseconds now() override { return std::chrono::milliseconds(milliseconds_.load()); }

    void waitUntil(std::condition_variable& woken, std::unique_lock<std::mutex>& lock,
                   std::chrono::milliseconds moment) override
    {
        if (now() < moment)
            woken.wait_for(lock, std::chrono::milliseconds(1));
    }

    void advance(std::chrono::milliseconds duration) { milliseconds_ += duration.count(); }

private:
    std::atomic<std::chrono::milliseconds::rep> milliseconds_ = 0;
};
