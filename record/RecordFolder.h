#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace record {

// How many records the folder keeps: a new one deletes the oldest beyond this.
inline constexpr std::size_t kKeptRecords = 100;

// Where records go: $XDG_STATE_HOME/zenvar-loader (~/.local/state/zenvar-loader when
// unset) on Linux, %LOCALAPPDATA%\zenvar-loader on Windows. Empty when the system
// tells no such place (no home folder).
std::filesystem::path defaultRecordFolder();

// The file name of a record started at the given time: the time first (UTC, to the
// millisecond), so that a listing sorts by it, then the operation and the target's
// interface when there is one. "20261215T193402.123Z-update.txt"
std::string recordFileName(std::chrono::system_clock::time_point started, const std::string& operation,
                           const std::string& interface = "");

// Deletes the oldest records in folder so that keep of them remain, leaving alone
// those still being written.
void pruneRecords(const std::filesystem::path& folder, std::size_t keep);

// What the listing of records shows of one.
struct RecordSummary {
    std::string started;    // local time, as the record's header has it
    std::string operation;
    std::string target;
    std::string outcome;    // "unfinished" when the record has no end
    std::filesystem::path path;
};

// The records in folder, oldest first. Files that are not records are left out.
std::vector<RecordSummary> listRecords(const std::filesystem::path& folder);

}  // namespace record
