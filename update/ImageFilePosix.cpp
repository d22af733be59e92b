// The firmware image file on Linux.

#include "update/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zenvar {

ImageFile::~ImageFile()
{
    close();
}

bool ImageFile::open(const std::string& path)
{
    close();
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    handle_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    return handle_ >= 0;
}

void ImageFile::close()
{
    if (handle_ != -1) {
        ::close(int(handle_));
        handle_ = -1;
    }
}

std::int64_t ImageFile::size() const
{
    struct stat status {};
    if (handle_ == -1 || ::fstat(int(handle_), &status) != 0)
        return -1;
    return status.st_size;
}

void ImageFile::readFromStart(std::uint8_t* buffer, std::int32_t count) const
{
    std::int32_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(int(handle_), buffer + done, std::size_t(count - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw std::runtime_error(std::string("Read error on the firmware file: ") + std::strerror(errno) + ".");
        if (got == 0)
            throw std::runtime_error("Read error: the firmware file ended after " + std::to_string(done) + " of " +
                                     std::to_string(count) + " bytes.");
        done += std::int32_t(got);
    }
}

}  // namespace zenvar
