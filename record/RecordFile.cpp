#include "RecordFile.h"

#include "RecordSystem.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace record {
namespace {

using namespace std::chrono_literals;

// How often the syncing thread puts new lines on the disk.
constexpr auto kSyncInterval = 200ms;

}  // namespace

// What the writer and the syncing thread share. The thread holds it too and closes
// the file when told to, so that it may outlive the RecordFile and the writer never
// joins it.
struct RecordFile::Syncer {
    explicit Syncer(int descriptor) : descriptor(descriptor) {}

    void run()
    {
        for (bool last = false; !last;) {
            {
                std::unique_lock lock(mutex);
                wake.wait_for(lock, kSyncInterval, [this] { return closing; });
                last = closing;
            }
            // Unlocked, so that the writer never waits for the disk, not even to close.
            if (unsynced.exchange(false))
                syncToDisk(descriptor);
        }
        closeFile(descriptor);
    }

    const int descriptor;
    std::mutex mutex;
    std::condition_variable wake;
    bool closing = false;
    std::atomic<bool> unsynced = false;
};

RecordFile::RecordFile(const std::filesystem::path& path)
{
    const int descriptor = createRecordFile(path);
    if (descriptor < 0)
        return;
    auto syncer = std::make_shared<Syncer>(descriptor);
    try {
        std::thread([syncer] { syncer->run(); }).detach();
    } catch (const std::system_error& error) {
        closeFile(descriptor);
        errno = error.code().value();
        return;
    }
    syncer_ = std::move(syncer);
}

RecordFile::~RecordFile()
{
    close();
}

bool RecordFile::writeLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text).push_back('\n');
    if (!writeAll(syncer_->descriptor, line))
        return false;
    syncer_->unsynced = true;
    return true;
}

void RecordFile::close()
{
    if (syncer_ == nullptr)
        return;
    {
        const std::lock_guard lock(syncer_->mutex);
        syncer_->closing = true;
    }
    syncer_->wake.notify_one();
    syncer_.reset();
}

}  // namespace record
