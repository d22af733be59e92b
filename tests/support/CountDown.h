#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

// What std::latch does, for tests whose threads wait for each other, on a mutex and
// a condition variable. MinGW's libstdc++ 12 makes a std::latch (and a
// std::stop_callback that is removed while another thread runs it) wait through its
// atomic wait, which looks at the count before it takes its lock and then waits
// without looking again: a count_down() between the two is never heard, and a
// Windows suite hangs under Wine where it passes on Linux.
class CountDown {
public:
    explicit CountDown(std::ptrdiff_t count) : count_(count) {}
    CountDown(const CountDown&) = delete;
    CountDown& operator=(const CountDown&) = delete;

    void count_down()
    {
        const std::lock_guard lock(mutex_);
        if (--count_ == 0)
            reached_.notify_all();
    }

    void wait()
    {
        std::unique_lock lock(mutex_);
        reached_.wait(lock, [this] { return count_ <= 0; });
    }

    void arrive_and_wait()
    {
        count_down();
        wait();
    }

private:
    std::mutex mutex_;
    std::condition_variable reached_;
    std::ptrdiff_t count_;
};
