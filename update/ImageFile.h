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
    // A file descriptor, or a Windows HANDLE; -1 (INVALID_HANDLE_VALUE as well) when
    // closed. Each platform has its source file: ImageFilePosix.cpp, ImageFileWin32.cpp.
    std::intptr_t handle_ = -1;
};

}  // namespace zenvar
