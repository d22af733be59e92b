#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// What the queue on disk needs of the system, one source file per system:
// QueueFilesPosix.cpp, QueueFilesWin32.cpp.
namespace productiondb {

// A folder of the queue held by one sender: a file in it that this process keeps
// locked while it lives, so that another sender takes the folder over only once
// this one is gone (ended, or killed: the system lets go of its locks).
class FolderHold {
public:
    ~FolderHold();
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;

    // Holds folder, or nothing when someone holds it already or it cannot be held.
    static std::unique_ptr<FolderHold> take(const std::filesystem::path& folder);

    // Lets go and deletes the folder with whatever is left in it.
    void removeFolder();

private:
    struct Handle;
    FolderHold(std::filesystem::path folder, std::unique_ptr<Handle> handle);

    std::filesystem::path folder_;
    std::unique_ptr<Handle> handle_;
};

// Writes text as a new file at path, whole or not at all: written beside it, put on
// the disk, then moved into place and the move itself put on the disk. The system's
// reason when it could not.
std::optional<std::string> writeFileDurably(const std::filesystem::path& path, const std::string& text);

}  // namespace productiondb
