#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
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

// The production log: a CSV file (RFC 4180, UTF-8) with a row per unit outcome,
// appended to, the header written when the file is new. Each row reaches the disk
// whole before append returns, so that a crash or a power cut loses no finished
// unit, and rows of several lines (other processes too) that share the file never
// interleave.
class ProductionLog {
public:
    // Opens path for appending, making it when missing. Raises std::runtime_error
    // with the path and the system's reason when it cannot.
    explicit ProductionLog(const std::filesystem::path& path);
    ~ProductionLog();

    // Appends row; the system's reason when it could not (a full disk), nothing when done.
    std::optional<std::string> append(const UnitRow& row);

    const std::filesystem::path& path() const { return path_; }

    // The header line and one row, as they stand in the file (CR LF ended). Exposed for tests.
    static std::string headerLine();
    static std::string rowLine(const UnitRow& row);

private:
    std::filesystem::path path_;
    std::unique_ptr<SharedAppendFile> file_;
};

// RFC 4180 fields: quoted when they hold a comma, a quote, CR or LF, quotes doubled.
std::string csvField(const std::string& text);
std::string csvLine(const std::vector<std::string>& fields);

}  // namespace record
