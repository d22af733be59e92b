#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace record {

// One record's file, written a line at a time. Every line reaches the system as it
// is written, so a crash or a kill keeps everything up to that moment; a thread of its
// own asks the system to put the file on the disk a few times a second, so that a
// power cut loses at most that much, and the writer never waits for the disk. While
// open, the file is held as being written: pruning leaves it alone.
class RecordFile {
public:
    // Creates path as a new file; none (good() false, errno set) when a file of that
    // name exists or none can be made.
    explicit RecordFile(const std::filesystem::path& path);
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    bool good() const { return syncer_ != nullptr; }
    // Writes text and a line feed in one go; false (errno set) when the system does
    // not take all of it.
    bool writeLine(std::string_view text);
    // Hands the file to its syncing thread, which puts the rest on the disk and
    // closes it; the caller does not wait for the disk. Nothing more may be written.
    void close();

private:
    struct Syncer;
    std::shared_ptr<Syncer> syncer_;
};

}  // namespace record
