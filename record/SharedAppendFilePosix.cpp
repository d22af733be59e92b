#include "SharedAppendFile.h"

#include "PathText.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace record {
namespace {

std::string reason(int error)
{
    return std::strerror(error);
}

// Writes all of text, as many calls as the system needs; false with errno set.
bool writeAll(int descriptor, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t written = ::write(descriptor, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += std::size_t(written);
    }
    return true;
}

}  // namespace

struct SharedAppendFile::Handle {
    int descriptor = -1;
};

SharedAppendFile::SharedAppendFile(const std::filesystem::path& path) : handle_(new Handle)
{
    handle_->descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (handle_->descriptor < 0) {
        const int error = errno;
        delete handle_;
        throw std::runtime_error(pathText(path) + ": " + reason(error));
    }
}

SharedAppendFile::~SharedAppendFile()
{
    ::close(handle_->descriptor);
    delete handle_;
}

std::optional<std::string> SharedAppendFile::append(const std::string& text, const std::string& firstText)
{
    const int descriptor = handle_->descriptor;
    // flock serialises the writers of this file across processes; with the header
    // written inside the lock, only the first row's writer writes it.
    while (::flock(descriptor, LOCK_EX) != 0) {
        if (errno != EINTR)
            return reason(errno);
    }
    struct stat status {};
    const bool sized = ::fstat(descriptor, &status) == 0;
    bool written = sized;
    if (written && status.st_size == 0)
        written = writeAll(descriptor, firstText);
    written = written && writeAll(descriptor, text) && ::fdatasync(descriptor) == 0;
    const int error = errno;
    // A row cut short by a full disk would run into the next writer's, and a header
    // cut short would keep every later row from getting one: take it back.
    if (!written && sized)
        (void)::ftruncate(descriptor, status.st_size);
    ::flock(descriptor, LOCK_UN);
    if (!written)
        return reason(error);
    return std::nullopt;
}

}  // namespace record
