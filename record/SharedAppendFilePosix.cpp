#include "SharedAppendFile.h"

#include "RecordSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace record {
namespace {

std::string systemReason(int error)
{
    return std::strerror(error);
}

bool sameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// A file of /proc says it is empty and still has bytes to read.
bool madeUpAsRead(int descriptor, const struct stat& status)
{
    char byte = 0;
    return status.st_size == 0 && ::pread(descriptor, &byte, 1, 0) == 1;
}

}  // namespace

struct SharedAppendFile::Handle {
    int descriptor = -1;
};

SharedAppendFile::SharedAppendFile(const std::filesystem::path& path, IfMissing ifMissing)
{
    for (;;) {
        // Looked at before it is opened: opening a device or a pipe may do something.
        struct stat named {};
        if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
            status_ = Status::NotAFile;
            return;
        }
        const int flags = O_RDWR | O_APPEND | O_CLOEXEC | (ifMissing == IfMissing::Make ? O_CREAT : 0);
        const int descriptor = ::open(path.c_str(), flags, 0644);
        if (descriptor < 0) {
            status_ = errno == ENOENT && ifMissing == IfMissing::Leave ? Status::Missing
                      : errno == EISDIR                                ? Status::NotAFile
                                                                       : Status::Failed;
            reason_ = systemReason(errno);
            return;
        }
        struct stat opened {};
        if (::fstat(descriptor, &opened) != 0) {
            status_ = Status::Failed;
            reason_ = systemReason(errno);
            ::close(descriptor);
            return;
        }
        if (!S_ISREG(opened.st_mode) || madeUpAsRead(descriptor, opened)) {
            status_ = Status::NotAFile;
            ::close(descriptor);
            return;
        }
        // flock serialises the writers of this file across processes.
        int locked = 0;
        while ((locked = ::flock(descriptor, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0 || ::fstat(descriptor, &opened) != 0) {
            status_ = Status::Failed;
            reason_ = systemReason(errno);
            ::close(descriptor);
            return;
        }
        // Deleted or renamed while this waited for the lock: then the lock is on a
        // file that the path no longer names, and the path is opened again.
        if (::stat(path.c_str(), &named) == 0 && sameFile(named, opened)) {
            handle_ = new Handle{descriptor};
            status_ = Status::Open;
            size_ = std::uint64_t(opened.st_size);
            return;
        }
        ::close(descriptor);
    }
}

SharedAppendFile::~SharedAppendFile()
{
    if (handle_ != nullptr)
        ::close(handle_->descriptor);  // lets go of the lock too
    delete handle_;
}

std::optional<std::string> SharedAppendFile::read(std::uint64_t offset, std::size_t count)
{
    std::string bytes(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(handle_->descriptor, bytes.data() + done, count - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason_ = systemReason(errno);
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    bytes.resize(done);
    return bytes;
}

std::optional<std::string> SharedAppendFile::append(std::string_view text)
{
    const int descriptor = handle_->descriptor;
    if (writeAll(descriptor, text) && ::fdatasync(descriptor) == 0) {
        size_ += text.size();
        return std::nullopt;
    }
    reason_ = systemReason(errno);
    (void)::ftruncate(descriptor, off_t(size_));
    return reason_;
}

std::optional<std::string> SharedAppendFile::clear()
{
    if (::ftruncate(handle_->descriptor, 0) != 0 || ::fdatasync(handle_->descriptor) != 0) {
        reason_ = systemReason(errno);
        return reason_;
    }
    size_ = 0;
    return std::nullopt;
}

}  // namespace record
