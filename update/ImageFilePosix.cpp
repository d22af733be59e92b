// The calls of the firmware image file that differ on Linux.

#include "update/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zenvar {

bool ImageFile::openExisting(const std::string& path)
{
    // Without O_NONBLOCK a named pipe would hold the open until something writes to
    // it; a regular file reads the same either way.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        openFailure_ = std::strerror(errno);
        return false;
    }
    // A folder opens for reading; it is no image.
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        openFailure_ = std::strerror(EISDIR);
        return false;
    }
    handle_ = descriptor;
    return true;
}

void ImageFile::closeHandle()
{
    ::close(int(handle_));
}

std::int64_t ImageFile::size() const
{
    struct stat status {};
    if (handle_ == -1 || ::fstat(int(handle_), &status) != 0)
        return -1;
    return status.st_size;
}

std::int32_t ImageFile::readAt(std::int32_t offset, std::uint8_t* buffer, std::int32_t count,
                               std::string& failure) const
{
    ssize_t got;
    // A signal can interrupt the read before any data arrives; that is no file error, so it is
    // repeated.
    do {
        got = ::pread(int(handle_), buffer, std::size_t(count), offset);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        failure = std::strerror(errno);
    return std::int32_t(got);
}

}  // namespace zenvar
