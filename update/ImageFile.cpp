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
    close();
    openFailure_.clear();
    if (path.empty()) {
        openFailure_ = "no file was named";
        return false;
    }
    if (path.find('\0') != std::string::npos) {
        openFailure_ = "the name holds a zero byte, which no file name can";
        return false;
    }
    return openExisting(path);
}

void ImageFile::close()
{
    if (handle_ != -1) {
        closeHandle();
        handle_ = -1;
    }
}

void ImageFile::readFromStart(std::uint8_t* buffer, std::int32_t count) const
{
    std::int32_t done = 0;
    while (done < count) {
        std::string failure;
        const std::int32_t got = readAt(done, buffer + done, count - done, failure);
        if (got < 0)
            throw ImageFileError("Read error on the firmware file: " + failure + ".");
        if (got == 0)
            throw ImageFileError("Read error: the firmware file ended after " + std::to_string(done) + " of " +
                                     std::to_string(count) + " bytes.");
        done += got;
    }
}

}  // namespace zenvar
