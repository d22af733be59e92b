#include "station/LineClock.h"

namespace station {
namespace {

class SteadyClock : public LineClock {
public:
    std::chrono::milliseconds now() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }

    void waitUntil(std::condition_variable& woken, std::unique_lock<std::mutex>& lock,
                   std::chrono::milliseconds moment) override
    {
        woken.wait_until(lock, std::chrono::steady_clock::time_point(moment));
    }
};

}  // namespace

LineClock& steadyClock()
{
    static SteadyClock clock;
    return clock;
}

}  // namespace station
