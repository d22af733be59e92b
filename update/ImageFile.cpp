// The firmware image file, the same on every system; the calls that differ are in
// ImageFilePosix.cpp and ImageFileWin32.cpp.

#include "update/ImageFile.h"

#include <stdexcept>

namespace zenvar {

ImageFile::~ImageFile()
{
    close();
}

bool ImageFile::open(const std::string& path)
{
    // Lets one object open several files in turn without leaking the earlier handle.
    close();
    // A null byte would end the path early in the system call and could open another file.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    return openExisting(path);
}

void ImageFile::close()
{
    if (handle_ != -1) {
        closeHandle();
        // Makes a repeated close, such as the destructor's, do nothing.
        handle_ = -1;
    }
}

void ImageFile::readFromStart(std::uint8_t* buffer, std::int32_t count) const
{
    std::int32_t done = 0;
    while (done < count) {
        std::string failure;
        // One read may return fewer bytes than asked, so each pass continues at done.
        const std::int32_t got = readAt(done, buffer + done, count - done, failure);
        if (got < 0)
            throw std::runtime_error("Read error on the firmware file: " + failure + ".");
        // Without this, a file that ends early would keep the loop running forever.
        if (got == 0)
            throw std::runtime_error("Read error: the firmware file ended after " + std::to_string(done) + " of " +
                                     std::to_string(count) + " bytes.");
        done += got;
    }
}

}  // namespace zenvar
