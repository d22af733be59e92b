#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace record {

// A file that several writers append whole pieces to, other processes among them,
// held for one piece at a time: the object opens the file the path names and waits
// for the system's lock on it, and closes it when it goes, so that between two
// pieces no program is kept from the file. The lock is on the file that the path
// names once it is granted, though another took its name meanwhile. One source file per system:
// SharedAppendFilePosix.cpp, SharedAppendFileWin32.cpp.
class SharedAppendFile {
public:
    enum class Status {
        Open,      // held: read it and append to it
        Missing,   // no file there, and none was to be made
        NotAFile,  // a folder, a device, or a file the system makes up as it is read (/proc)
        InUse,     // another program holds it and lets no other write (Windows's share modes)
        Failed,    // reason() says why
    };
    enum class IfMissing { Make, Leave };

    SharedAppendFile(const std::filesystem::path& path, IfMissing ifMissing);
    ~SharedAppendFile();
    SharedAppendFile(const SharedAppendFile&) = delete;
    SharedAppendFile& operator=(const SharedAppendFile&) = delete;

    Status status() const { return status_; }
    // Failed, or after a read or an append that failed: the system's reason.
    const std::string& reason() const { return reason_; }
    // Open: its size now.
    std::uint64_t size() const { return size_; }

    // Up to count bytes from offset, fewer at the end; nothing when the read failed.
    std::optional<std::string> read(std::uint64_t offset, std::size_t count);
    // Writes text at the end and puts it on the disk before it returns. When it
    // cannot, the file is cut back to where it ended, so that no piece stays in
    // part, and the system's reason comes back.
    std::optional<std::string> append(std::string_view text);
    // Empties the file, on the disk too.
    std::optional<std::string> clear();

private:
    struct Handle;
    Handle* handle_ = nullptr;
    Status status_ = Status::Failed;
    std::string reason_;
    std::uint64_t size_ = 0;
};

}  // namespace record
