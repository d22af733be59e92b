#pragma once

#include <filesystem>

// Another program that holds a file as a spreadsheet does, from construction until
// release() (or its end): hold-file.exe, which lies beside the test's program.
class FileHolder {
public:
    enum class Share {
        None,  // no other program may open the file
        Read,  // others may read it, but not write (deny-write)
    };

    // Returns once the file is held; raises std::runtime_error when it cannot be.
    FileHolder(const std::filesystem::path& path, Share share);
    ~FileHolder();
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    // Lets go of the file, and returns once that program has ended.
    void release();

private:
    void* process_ = nullptr;
};
