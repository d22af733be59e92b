#include "station/Targets.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

namespace station {
namespace {

OperationResult systemError(ErrorSource source, const std::string& text)
{
    OperationResult result;
    result.status = kSystemError;
    result.outcome = Outcome::SystemError;
    result.errorSource = source;
    result.errorText = text;
    return result;
}

}  // namespace

std::jthread startThread(std::function<void(std::stop_token)> work)
{
    return std::jthread(std::move(work));
}

std::vector<OperationResult> runTargets(std::size_t count, const TargetWork& work, const TargetsWatch& watch,
                                        const ThreadStart& start)
{
    std::vector<OperationResult> results(count);
    std::mutex mutex;
    std::condition_variable endedSignal;
    std::deque<std::size_t> endedTargets;
    auto finish = [&](std::size_t target, OperationResult result) {
        const std::lock_guard lock(mutex);
        results[target] = std::move(result);
        endedTargets.push_back(target);
        endedSignal.notify_one();
    };

    // Declared after all that the threads use: however this call is left, each
    // thread is first asked to stop, as Ctrl+C would, and then joined.
    std::vector<std::jthread> threads;
    threads.reserve(count);
    for (std::size_t target = 0; target < count; ++target) {
        try {
            threads.push_back(start([&, target](std::stop_token stop) {
                try {
                    finish(target, work(target, stop));
                } catch (const std::exception& error) {
                    // Whatever escapes a run (its record, memory) ends that target alone.
                    finish(target, systemError(ErrorSource::Run, error.what()));
                }
            }));
        } catch (const std::system_error& error) {
            // Targets that cannot all run stop: the targets under way end as
            // after Ctrl+C, and the rest without having sent anything.
            for (std::jthread& thread : threads)
                thread.request_stop();
            for (std::size_t left = target; left < count; ++left)
                finish(left, systemError(ErrorSource::Start, error.what()));
            break;
        }
    }

    for (std::size_t running = count; running > 0;) {
        std::deque<std::size_t> justEnded;
        {
            std::unique_lock lock(mutex);
            endedSignal.wait_for(lock, watch.tickEvery, [&] { return !endedTargets.empty(); });
            justEnded.swap(endedTargets);
        }
        if (watch.tick)
            watch.tick();
        for (const std::size_t target : justEnded) {
            --running;
            if (watch.ended) {
                const std::lock_guard lock(mutex);
                watch.ended(target, results[target]);
            }
        }
    }
    return results;
}

int targetsExitStatus(const std::vector<int>& statuses)
{
    int worst = kSuccess;
    for (const int status : statuses)
        worst = std::max(worst, status);
    return worst;
}

}  // namespace station
