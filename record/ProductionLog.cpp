/*
 * Turns a unit's outcome into one CSV line and hands it to the shared file along with the header
 * line. headerLine() and rowLine() list the same twelve columns in the same order, so a change to
 * one needs the same change in the other.
 */
#include "ProductionLog.h"

#include "RecordTime.h"
#include "SharedAppendFile.h"

#include <cstdio>

namespace record {

std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    // The text a"b becomes "a""b". Line ends stay as they are inside the quotes, so one row may
    // span several lines.
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string csvLine(const std::vector<std::string>& fields)
{
    std::string line;
    // An empty field keeps its place: a, nothing and b give "a,,b".
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i > 0 ? "," : "") + csvField(fields[i]);
    return line + "\r\n";
}

std::string ProductionLog::headerLine()
{
    return csvLine({"time", "interface", "hardwareAddress", "state", "version", "outcome", "exitStatus", "message",
                    "seconds", "image", "imageSha256", "record"});
}

std::string ProductionLog::rowLine(const UnitRow& row)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", row.seconds);
    return csvLine({utcText(row.time, UtcStyle::Iso8601), row.interface, row.hardwareAddress, row.state, row.version, row.outcome,
                    std::to_string(row.exitStatus), row.message, seconds, row.imagePath, row.imageSha256,
                    row.recordPath});
}

ProductionLog::ProductionLog(const std::filesystem::path& path)
    : path_(path), file_(std::make_unique<SharedAppendFile>(path))
{
}

// Defined here because the unique_ptr needs the complete SharedAppendFile to delete it.
ProductionLog::~ProductionLog() = default;

std::optional<std::string> ProductionLog::append(const UnitRow& row)
{
    return file_->append(rowLine(row), headerLine());
}

}  // namespace record
