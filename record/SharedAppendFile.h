#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace record {

// A file that several writers, other processes among them, append whole pieces
// to: each append holds the system's lock on the file, writes its bytes and puts
// them on the disk before it lets go. One source file per system:
// SharedAppendFilePosix.cpp, SharedAppendFileWin32.cpp.
class SharedAppendFile {
public:
    // Opens path for appending, making it when missing; raises std::runtime_error
    // with the system's reason when it cannot.
    explicit SharedAppendFile(const std::filesystem::path& path);
    ~SharedAppendFile();
    SharedAppendFile(const SharedAppendFile&) = delete;
    SharedAppendFile& operator=(const SharedAppendFile&) = delete;

    // Appends text under the lock; when the file is empty at that moment, firstText
    // goes before it (a header that only the first writer writes). Returns the
    // system's reason when the write failed, nothing when all reached the disk.
    std::optional<std::string> append(const std::string& text, const std::string& firstText);

private:
    struct Handle;
    Handle* handle_;
};

}  // namespace record
