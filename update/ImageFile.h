#pragma once

#include <cstdint>
#include <string>

namespace zenvar {

// The firmware image file, held open for the length of an update. It is opened as
// an existing file for reading and writing, like the other programs that share it,
// but only ever read.
class ImageFile {
public:
    ImageFile() = default;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    ~ImageFile();

    // False when the file is missing, read-only, a folder or otherwise unusable.
    // path is UTF-8.
    bool open(const std::string& path);
    void close();

    // Size in bytes, or -1 when it cannot be told.
    std::int64_t size() const;

    // Reads exactly count bytes from the start of the file into buffer; raises a
    // std::runtime_error with a readable message when the file cannot give them.
    void readFromStart(std::uint8_t* buffer, std::int32_t count) const;

private:
    // The calls that differ per system (ImageFilePosix.cpp, ImageFileWin32.cpp); the
    // rest is shared (ImageFile.cpp).
    // Opens an existing path for reading and writing; false when it cannot.
    bool openExisting(const std::string& path);
    void closeHandle();
    // One positioned read of up to count bytes at offset: the bytes read, 0 at the
    // end of the file, or -1 with the system's words for the failure in failure.
    std::int32_t readAt(std::int32_t offset, std::uint8_t* buffer, std::int32_t count, std::string& failure) const;

    // A file descriptor, or a Windows HANDLE; -1 (INVALID_HANDLE_VALUE as well) when
    // closed.
    std::intptr_t handle_ = -1;
};

}  // namespace zenvar
