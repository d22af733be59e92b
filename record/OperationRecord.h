#pragma once

#include "RecordFile.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace record {

// What a record says of the operation before it starts.
struct RecordHeader {
    std::string program;    // "zenvar-flash", "zenvar-loader"
    std::string operation;  // "version", "update", "detect", "scan"
    std::string target;     // "192.168.4.1", "broadcast 255.255.255.255"
    std::string interface;  // the interface the target is reached through; empty: any
    std::string imagePath;  // updates only: the image as the user named it
};

// How the operation ended, exactly as the user saw it. Empty texts are left out.
struct RecordOutcome {
    std::string outcome;     // one word for the listing ("completed", "transfer-failed", ...)
    std::string statusLine;  // the window's status line at the end
    std::string box;         // the text of the box the window showed
    std::string message;     // what the command line wrote on standard error
    std::string output;      // and on standard output
    int exitStatus = -1;     // the command line's exit status; -1: none (the window)
};

// Called once, with a sentence that says what failed, when the record cannot be
// kept; the operation goes on regardless.
using RecordWarning = std::function<void(const std::string&)>;

// One operation's record for support: a text file in the record folder, written line
// by line as the operation runs (RecordFile). A record that cannot be written never
// throws and never stops the operation: it warns once and then keeps quiet.
class OperationRecord {
public:
    // Starts a record in folder: makes the folder when missing, deletes the oldest
    // finished records so that this one makes at most kKeptRecords, and writes the header.
    OperationRecord(const std::filesystem::path& folder, const RecordHeader& header, RecordWarning warning);
    OperationRecord(const OperationRecord&) = delete;
    OperationRecord& operator=(const OperationRecord&) = delete;
    // Writes "unfinished" when finish was not called.
    ~OperationRecord();

    // Appends one line (without its line feed) as it is.
    void line(std::string_view text);
    // A line with the time since the record started, as every timed line of it has.
    void note(std::string_view text);
    // Writes the outcome and closes the record; later lines are dropped.
    void finish(const RecordOutcome& outcome);

    // Where the record is; empty when none could be made.
    const std::filesystem::path& path() const { return path_; }
    bool good() const { return file_ != nullptr; }

private:
    void fail(const std::string& what);

    RecordWarning warning_;
    std::filesystem::path path_;
    std::unique_ptr<RecordFile> file_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace record
