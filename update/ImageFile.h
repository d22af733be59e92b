#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zenvar {

// The image file would not give the bytes it was asked for.
class ImageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The firmware image file, held open for the length of an update. It is only ever
// read, so it is opened for reading alone: a released image is often read-only for
// whoever flashes it (on a read-only share, installed by a package, owned by root).
// Other programs may read and write it meanwhile.
class ImageFile {
public:
    ImageFile() = default;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    ~ImageFile();

    // False when the file is missing, unreadable, a folder or otherwise unusable;
    // openFailure() then says why, in the system's words. path is UTF-8.
    bool open(const std::string& path);
    const std::string& openFailure() const { return openFailure_; }
    void close();

    // Size in bytes, or -1 when it cannot be told.
    std::int64_t size() const;

    // Reads exactly count bytes from the start of the file into buffer; raises an
    // ImageFileError with a readable message when the file cannot give them.
    void readFromStart(std::uint8_t* buffer, std::int32_t count) const;

private:
    // The calls that differ per system (ImageFilePosix.cpp, ImageFileWin32.cpp); the
    // rest is shared (ImageFile.cpp).
    // Opens an existing path for reading; false, with the reason in
    // openFailure_, when it cannot.
    bool openExisting(const std::string& path);
    void closeHandle();
    // One positioned read of up to count bytes at offset: the bytes read, 0 at the
    // end of the file, or -1 with the system's words for the failure in failure.
    std::int32_t readAt(std::int32_t offset, std::uint8_t* buffer, std::int32_t count, std::string& failure) const;

    // A file descriptor, or a Windows HANDLE; -1 (INVALID_HANDLE_VALUE as well) when
    // closed.
    std::intptr_t handle_ = -1;
    std::string openFailure_;
};

}  // namespace zenvar
