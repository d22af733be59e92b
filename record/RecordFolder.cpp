#include "RecordFolder.h"

#include "RecordSystem.h"
#include "RecordTime.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace record {
namespace {

namespace fs = std::filesystem;

// A record's name begins with its compact UTC time, "20261215T193402.123Z-".
bool isRecordName(const std::string& name)
{
    if (name.size() < 22 || name.substr(name.size() - 4) != ".txt" || name[8] != 'T' || name[19] != 'Z' ||
        name[20] != '-')
        return false;
    return std::all_of(name.begin(), name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; });
}

// The records in folder, oldest first; nothing when it cannot be read.
std::vector<fs::path> recordFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->is_regular_file(error) && isRecordName(entry->path().filename().string()))
            files.push_back(entry->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The value of a "name: value" line, or nothing when line is not one.
bool takeValue(const std::string& line, const std::string& name, std::string& value)
{
    if (line.compare(0, name.size(), name) != 0 || line.compare(name.size(), 2, ": ") != 0)
        return false;
    value = line.substr(name.size() + 2);
    return true;
}

}  // namespace

std::string recordFileName(std::chrono::system_clock::time_point started, const std::string& operation,
                           const std::string& interface)
{
    std::string name = utcText(started, UtcStyle::FileName) + "-" + operation;
    if (!interface.empty()) {
        name += "-";
        // Interface names are the user's and the system's; keep the file name plain.
        for (const char c : interface)
            name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.') ? c : '_';
    }
    return name + ".txt";
}

void pruneRecords(const fs::path& folder, std::size_t keep)
{
    const std::vector<fs::path> files = recordFiles(folder);
    std::size_t left = files.size();
    // A record still being written (a long update in another window or by another
    // target) stays, and the next oldest goes in its place; one that cannot be
    // deleted now goes next time.
    for (std::size_t at = 0; at < files.size() && left > keep; ++at) {
        if (removeUnlessBeingWritten(files[at]))
            --left;
    }
}

std::vector<RecordSummary> listRecords(const fs::path& folder)
{
    std::vector<RecordSummary> summaries;
    for (const fs::path& file : recordFiles(folder)) {
        std::ifstream in(file, std::ios::binary);
        RecordSummary summary;
        summary.outcome = "unfinished";
        summary.path = file;
        // The header opens the record and the outcome closes it; the datagrams between
        // them can be long, so only the last few kilobytes are read for the outcome.
        std::string line;
        for (int count = 0; count < 16 && std::getline(in, line); ++count) {
            takeValue(line, "started", summary.started) || takeValue(line, "operation", summary.operation) ||
                takeValue(line, "target", summary.target);
        }
        in.clear();
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(std::max<std::streamoff>(0, size - 8192));
        while (std::getline(in, line))
            takeValue(line, "outcome", summary.outcome);
        summaries.push_back(std::move(summary));
    }
    return summaries;
}

}  // namespace record
