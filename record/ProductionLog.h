#pragma once

#include "RecordFolder.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace record {

class SharedAppendFile;

// One unit's outcome on the line, as a row of the production log.
struct UnitRow {
    std::chrono::system_clock::time_point time;  // when the outcome was known
    std::string interface;
    std::string hardwareAddress;  // empty: unknown
    std::string state;            // "bootloader", "firmware"; empty: not found
    std::string version;          // the version text found; empty in the boot loader
    std::string outcome;          // "updated", "failed", "skipped"
    int exitStatus = 0;
    std::string message;
    double seconds = 0;
    std::string imagePath;
    std::string imageSha256;
    std::string recordPath;  // empty: none kept
};

// What became of a row given to the log.
struct LogAppend {
    enum class Outcome {
        Logged,     // in the log, on the disk
        Waiting,    // kept on the disk in order, outside the log, until the log is free
        NotLogged,  // neither: reason says why
    };
    Outcome outcome = Outcome::Logged;
    std::string reason;  // NotLogged: why, as the system or the log says it
    // The path named no file any more (deleted, renamed): the log was made again, with its header.
    bool madeAgain = false;
    // Rows that wait for the log now, this one among them when it waits.
    int rowsWaiting = 0;
};

// Where a line's rows go: the production log, or a test's stand-in.
class UnitLog {
public:
    virtual ~UnitLog() = default;
    virtual LogAppend append(const UnitRow& row) = 0;
    // The rows that wait go into the log if it is free now.
    virtual LogAppend appendWaiting() = 0;
    virtual const std::filesystem::path& path() const = 0;
};

// The production log: a CSV file (RFC 4180, UTF-8) with a row per unit outcome,
// appended to, the header written when the file is new (or made again, when it
// was deleted or renamed while the line runs). Each row reaches the disk whole
// before append returns, so that a crash or a power cut loses no finished unit,
// and rows of several lines (other processes too) that share the file never
// interleave. The file is held only while a row is written: a spreadsheet may
// open it meanwhile. While another program holds it so that no other may write
// (Windows's share modes), rows wait in order in a file of their own and go in
// once it is free.
class ProductionLog : public UnitLog {
public:
    // Opens path for appending, making it when missing. Raises std::runtime_error
    // with the path and the reason when it cannot be a production log: it cannot be
    // opened, is not a regular file (a folder, a device, /proc/version), or starts
    // with another line than the header (which the reason names). waitingFolder:
    // where rows wait while another program holds the log; when empty, the log's own.
    explicit ProductionLog(const std::filesystem::path& path,
                           const std::filesystem::path& waitingFolder = defaultRecordFolder());

    LogAppend append(const UnitRow& row) override;
    LogAppend appendWaiting() override;
    const std::filesystem::path& path() const override { return path_; }
    // Where rows wait while another program holds the log.
    const std::filesystem::path& waitingPath() const { return waitingPath_; }

    // The header line and one row, as they stand in the file (CR LF ended). Exposed for tests.
    static std::string headerLine();
    static std::string rowLine(const UnitRow& row);

private:
    struct Written;
    Written write(const std::string& rows);
    LogAppend appendWaitingFrom(SharedAppendFile& waiting);

    std::filesystem::path path_;
    std::filesystem::path waitingPath_;
    // The log held rows when last seen: found empty, it was deleted, renamed or emptied since.
    bool hadRows_ = false;
};

// RFC 4180 fields: quoted when they hold a comma, a quote, CR or LF, quotes doubled.
std::string csvField(const std::string& text);
std::string csvLine(const std::vector<std::string>& fields);

}  // namespace record
