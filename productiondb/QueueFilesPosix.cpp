/*
 * Holds queue folders and writes queue files with POSIX calls. A hold is an open, locked file
 * named "held" in the folder; closing its descriptor releases it, and -1 marks a hold already let
 * go. Files are written under a sibling name, then renamed.
 */
#include "QueueFiles.h"

#include "record/RecordSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace productiondb {

namespace fs = std::filesystem;

struct FolderHold::Handle {
    int descriptor = -1;
};

FolderHold::FolderHold(fs::path folder, std::unique_ptr<Handle> handle) : folder_(std::move(folder)), handle_(std::move(handle))
{
}

FolderHold::~FolderHold()
{
    if (handle_->descriptor >= 0)
        ::close(handle_->descriptor);
}

std::unique_ptr<FolderHold> FolderHold::take(const fs::path& folder)
{
    // O_CLOEXEC keeps the descriptor out of programs this process starts; an inherited copy would
    // keep the lock alive after this process ended.
    const int descriptor = ::open((folder / "held").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return nullptr;
    // flock's lock belongs to this open file: another sender of this very process
    // is refused too.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    auto handle = std::make_unique<Handle>();
    handle->descriptor = descriptor;
    return std::unique_ptr<FolderHold>(new FolderHold(folder, std::move(handle)));
}

void FolderHold::removeFolder()
{
    std::error_code error;
    // Removed while still held, so that nobody takes over a folder on its way out.
    fs::remove_all(folder_, error);
    ::close(handle_->descriptor);
    // Keeps the destructor from closing a number that may by then belong to another file.
    handle_->descriptor = -1;
}

std::optional<std::string> writeFileDurably(const fs::path& path, const std::string& text)
{
    fs::path beside = path;
    beside += ".new";
    const int descriptor = record::createRecordFile(beside);
    if (descriptor < 0)
        return std::strerror(errno);
    // The contents must be on the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    const bool written = record::writeAll(descriptor, text) && ::fdatasync(descriptor) == 0;
    // Saved because closing may overwrite errno.
    const int writeError = errno;
    record::closeFile(descriptor);
    if (!written || ::rename(beside.c_str(), path.c_str()) != 0) {
        const int error = written ? errno : writeError;
        ::unlink(beside.c_str());
        return std::strerror(error);
    }
    // The new name reaches the disk with its folder.
    const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folder >= 0 && ::fsync(folder) == 0;
    const int error = errno;
    if (folder >= 0)
        ::close(folder);
    if (!synced)
        return std::strerror(error);
    return std::nullopt;
}

}  // namespace productiondb
