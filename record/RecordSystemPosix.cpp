#include "RecordSystem.h"

#include "RecordFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace record {

std::filesystem::path defaultRecordFolder()
{
    // An empty or relative XDG_STATE_HOME is to be ignored, as the XDG base directories say.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return std::filesystem::path(state) / "zenvar-loader";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return {};
    return std::filesystem::path(home) / ".local" / "state" / "zenvar-loader";
}

bool localCalendarTime(std::time_t moment, std::tm& local)
{
    return localtime_r(&moment, &local) != nullptr;
}

std::string systemDescription()
{
    utsname system{};
    if (uname(&system) != 0)
        return "Linux";
    return std::string(system.sysname) + " " + system.release + " " + system.machine;
}

int createRecordFile(const std::filesystem::path& path)
{
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // flock, not fcntl: its lock belongs to this open file, so that another target of
    // the same process sees it too. Where the file system has no locks, pruning cannot
    // tell either, as before.
    if (descriptor >= 0)
        flock(descriptor, LOCK_EX);
    return descriptor;
}

bool writeAll(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(std::size_t(written));
    }
    return true;
}

void syncToDisk(int descriptor)
{
    fdatasync(descriptor);
}

void closeFile(int descriptor)
{
    close(descriptor);
}

bool removeUnlessBeingWritten(const std::filesystem::path& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool removed = flock(descriptor, LOCK_EX | LOCK_NB) == 0 && unlink(path.c_str()) == 0;
    close(descriptor);
    return removed;
}

}  // namespace record
