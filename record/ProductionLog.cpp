#include "ProductionLog.h"

#include "PathText.h"
#include "RecordTime.h"
#include "Sha256.h"
#include "SharedAppendFile.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace record {
namespace {

namespace fs = std::filesystem;
using Status = SharedAppendFile::Status;

const char kNotAFile[] = "not a regular file";
const char kInUse[] = "in use by another program";
// A spreadsheet that saves the file as UTF-8 may put the byte order mark first.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// More than a header's line, less than a row's.
constexpr std::size_t kFirstLineRead = 256;
// Of a first line that is not the header, what a message shows.
constexpr std::size_t kShownLength = 60;

// Rows wait in the waiting folder, in a file named for the log (its name and a
// digest of its whole path, so that two logs of one name keep theirs apart).
fs::path waitingFile(const fs::path& log, const fs::path& waitingFolder)
{
    std::error_code ignored;
    const std::string whole = pathText(fs::absolute(log, ignored));
    const std::string digest = sha256Hex({reinterpret_cast<const std::uint8_t*>(whole.data()), whole.size()});
    const fs::path folder = waitingFolder.empty() ? log.parent_path() : waitingFolder;
    return folder / pathFromText(pathText(log.stem()) + "-waiting-" + digest.substr(0, 16) + ".csv");
}

// A first line, as short as a message can show, with nothing a terminal would take as a command.
std::string shown(std::string line)
{
    const bool cut = line.size() > kShownLength;
    if (cut) {
        line.resize(kShownLength);
        // Not in the middle of a character: one the cut left in part goes whole.
        std::size_t start = line.size();
        while (start > 0 && (static_cast<unsigned char>(line[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start > 0) {
            const unsigned char lead = static_cast<unsigned char>(line[--start]);
            const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (line.size() - start < length)
                line.resize(start);
        }
    }
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
    std::replace_if(line.begin(), line.end(), control, '?');
    return "\"" + line + (cut ? "...\"" : "\"");
}

// Why a file that holds something is not a production log; nothing when it starts with the header.
std::optional<std::string> headerProblem(SharedAppendFile& file)
{
    const std::optional<std::string> start = file.read(0, kFirstLineRead);
    if (!start)
        return file.reason();
    std::string line = start->substr(0, start->find('\n'));
    if (line.starts_with(kByteOrderMark))
        line.erase(0, kByteOrderMark.size());
    if (line.ends_with('\r'))
        line.pop_back();
    // Fields quoted or not, as a spreadsheet that saved the file may have put them.
    std::string fields = line;
    std::erase(fields, '"');
    const std::string header = ProductionLog::headerLine();
    if (fields == header.substr(0, header.size() - 2))
        return std::nullopt;
    return "its first line is " + shown(line) + ", not the production log's header";
}

// Rows in CSV text: line ends outside quoted fields.
int rowCount(std::string_view rows)
{
    int count = 0;
    bool quoted = false;
    for (const char c : rows) {
        if (c == '"')
            quoted = !quoted;
        else if (c == '\n' && !quoted)
            ++count;
    }
    return count;
}

}  // namespace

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

ProductionLog::ProductionLog(const fs::path& path, const fs::path& waitingFolder)
    : path_(path), waitingPath_(waitingFile(path, waitingFolder))
{
    SharedAppendFile file(path, SharedAppendFile::IfMissing::Make);
    switch (file.status()) {
    case Status::Open: break;
    // A spreadsheet holds it: rows wait until it lets go, and the header is looked at then.
    case Status::InUse: return;
    case Status::NotAFile: throw std::runtime_error(pathText(path) + ": " + kNotAFile);
    case Status::Missing:
    case Status::Failed: throw std::runtime_error(pathText(path) + ": " + file.reason());
    }
    if (file.size() > 0) {
        if (const auto problem = headerProblem(file))
            throw std::runtime_error(pathText(path) + ": " + *problem);
    }
    hadRows_ = file.size() > 0;
}

struct ProductionLog::Written {
    enum class Taken { Yes, InUse, No } taken = Taken::Yes;
    std::string reason;  // No: why
    bool madeAgain = false;
};

ProductionLog::Written ProductionLog::write(const std::string& rows)
{
    using Taken = Written::Taken;
    SharedAppendFile file(path_, SharedAppendFile::IfMissing::Make);
    switch (file.status()) {
    case Status::Open: break;
    case Status::InUse: return {Taken::InUse, ""};
    case Status::NotAFile: return {Taken::No, kNotAFile};
    case Status::Missing:
    case Status::Failed: return {Taken::No, file.reason()};
    }
    const bool madeAgain = hadRows_ && file.size() == 0;
    std::string text;
    if (file.size() == 0) {
        text = headerLine();
    } else {
        if (const auto problem = headerProblem(file))
            return {Taken::No, *problem};
        // A last line that lost its line end (an editor) would have the row glued to it.
        const std::optional<std::string> last = file.read(file.size() - 1, 1);
        if (!last)
            return {Taken::No, file.reason()};
        if (*last != "\n")
            text = "\r\n";
    }
    if (const auto failure = file.append(text + rows))
        return {Taken::No, *failure};
    hadRows_ = true;
    return {Taken::Yes, "", madeAgain};
}

LogAppend ProductionLog::append(const UnitRow& row)
{
    const std::string line = rowLine(row);
    // The rows that wait, held through this row when there are any, so that they keep their order.
    std::optional<SharedAppendFile> waiting;
    waiting.emplace(waitingPath_, SharedAppendFile::IfMissing::Leave);
    const bool rowsWait = waiting->status() == Status::Open && waiting->size() > 0;
    if (!rowsWait) {
        const Written written = write(line);
        if (written.taken != Written::Taken::InUse)
            return {written.taken == Written::Taken::Yes ? LogAppend::Outcome::Logged : LogAppend::Outcome::NotLogged,
                    written.reason, written.madeAgain};
    }
    // Behind the rows that wait, in the order of the units.
    if (waiting->status() != Status::Open) {
        std::error_code ignored;
        fs::create_directories(waitingPath_.parent_path(), ignored);
        waiting.emplace(waitingPath_, SharedAppendFile::IfMissing::Make);
    }
    const std::string cannotWait = std::string(kInUse) + "; the row cannot wait in " + pathText(waitingPath_) + ": ";
    if (waiting->status() != Status::Open) {
        const std::string reason = waiting->status() == Status::NotAFile ? kNotAFile : waiting->reason();
        return {LogAppend::Outcome::NotLogged, cannotWait + reason};
    }
    const std::uint64_t before = waiting->size();
    if (const auto failure = waiting->append(line)) {
        const auto rows = waiting->read(0, std::size_t(before));
        return {LogAppend::Outcome::NotLogged, cannotWait + *failure, false, rows ? rowCount(*rows) : 0};
    }
    if (!rowsWait) {
        const auto rows = waiting->read(0, std::size_t(waiting->size()));
        return {LogAppend::Outcome::Waiting, "", false, rows ? rowCount(*rows) : 1};
    }
    return appendWaitingFrom(*waiting);
}

LogAppend ProductionLog::appendWaiting()
{
    SharedAppendFile waiting(waitingPath_, SharedAppendFile::IfMissing::Leave);
    if (waiting.status() != Status::Open || waiting.size() == 0)
        return {};
    return appendWaitingFrom(waiting);
}

LogAppend ProductionLog::appendWaitingFrom(SharedAppendFile& waiting)
{
    const std::optional<std::string> rows = waiting.read(0, std::size_t(waiting.size()));
    if (!rows)
        return {LogAppend::Outcome::Waiting, "", false, 1};
    const Written written = write(*rows);
    // Whatever keeps the log from taking them (another program, a full disk), they
    // wait where they are, in order, until the next try.
    if (written.taken != Written::Taken::Yes)
        return {LogAppend::Outcome::Waiting, "", false, rowCount(*rows)};
    waiting.clear();
    return {LogAppend::Outcome::Logged, "", written.madeAgain};
}

}  // namespace record
