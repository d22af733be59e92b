#include "OperationRecord.h"

#include "ImageDigest.h"
#include "PathText.h"
#include "ProductVersion.h"
#include "RecordFolder.h"
#include "RecordSystem.h"
#include "RecordTime.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

namespace record {
namespace {

namespace fs = std::filesystem;

// Takes an errno value, which is what the generic category describes on every platform; a Windows
// error code would get the wrong text.
std::string systemReason(int error)
{
    return std::generic_category().message(error);
}

// The image as support needs it: where it was, how long, and which one it was.
std::vector<std::string> imageLines(const std::string& named)
{
    std::error_code error;
    const fs::path path = fs::absolute(pathFromText(named), error);
    std::vector<std::string> lines{"image: " + (error ? named : pathText(path))};
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
        lines.push_back("image size: unknown (" + error.message() + ")");
        return lines;
    }
    lines.push_back("image size: " + std::to_string(size) + " bytes");
    if (size > kLargestDigestedImage)
        return lines;
    const std::string digest = imageDigest(path, size);
    lines.push_back("image sha256: " + (digest.empty() ? std::string("unknown (the file could not be read)") : digest));
    return lines;
}

// "name: value", a value of several lines continued on lines of their own, indented.
std::string namedValue(const std::string& name, const std::string& value)
{
    // For the name "box" and the value "one\r\ntwo" the result is "box: one", a line feed and "
    // two". The indent keeps a continued line from looking like a named line of the record.
    std::string text = name + ": ";
    for (const char c : value) {
        if (c == '\r')
            continue;
        text += c;
        if (c == '\n')
            text += "  ";
    }
    return text;
}

std::string withoutFinalLineFeed(const std::string& text)
{
    // Left in, the last line feed would make namedValue() add a line of two blanks. Only one is
    // removed, so a text ending in two keeps the other.
    return text.ends_with('\n') ? text.substr(0, text.size() - 1) : text;
}

}  // namespace

OperationRecord::OperationRecord(const fs::path& folder, const RecordHeader& header, RecordWarning warning)
    : warning_(std::move(warning))
{
    if (folder.empty()) {
        fail("this system names no folder for it (no home folder)");
        return;
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        fail("cannot make " + pathText(folder) + ": " + error.message());
        return;
    }
    // Done before the new file exists, leaving room for it within the limit.
    pruneRecords(folder, kKeptRecords - 1);

    // One instant serves both the file name and the "started" line, so the two agree.
    const auto started = std::chrono::system_clock::now();
    const std::string name = recordFileName(started, header.operation, header.interface);
    // Two targets of one run may start in the same millisecond: the second takes a suffix.
    for (int attempt = 1; attempt <= 100 && file_ == nullptr; ++attempt) {
        // The last four characters are cut off as the extension, so the name has to end in ".txt":
        // "x.txt" becomes "x-2.txt" on the second attempt.
        path_ = folder / pathFromText(attempt == 1 ? name : name.substr(0, name.size() - 4) + "-" +
                                                              std::to_string(attempt) + ".txt");
        auto file = std::make_unique<RecordFile>(path_);
        if (file->good())
            file_ = std::move(file);
        else if (errno != EEXIST)
            break;
    }
    if (file_ == nullptr) {
        // Read first, because the calls below may change errno.
        const std::string reason = systemReason(errno);
        path_.clear();
        fail("cannot create a file in " + pathText(folder) + ": " + reason);
        return;
    }

    // No result is checked here: after a failed write, line() does nothing, so the rest of the
    // header is skipped.
    line("zenvar-loader operation record");
    line("program: " + header.program + " " + kProductVersion);
    line("system: " + systemDescription());
    line("started: " + utcText(started));
    line("operation: " + header.operation);
    line("target: " + header.target + (header.interface.empty() ? "" : " via " + header.interface));
    // The image is read and hashed before the constructor returns. start_ is already set by then,
    // so this time counts in the stamps of note().
    if (!header.imagePath.empty()) {
        for (const std::string& text : imageLines(header.imagePath))
            line(text);
    }
    line("lines: <seconds since start> > sent | < received | - no reply | ! error | # event");
}

OperationRecord::~OperationRecord()
{
    // finish() and fail() both clear file_, so a record that has ended gets no second outcome.
    if (file_ != nullptr) {
        RecordOutcome unfinished;
        unfinished.outcome = "unfinished";
        finish(unfinished);
    }
}

void OperationRecord::line(std::string_view text)
{
    if (file_ != nullptr && !file_->writeLine(text))
        fail("cannot write to " + pathText(path_) + ": " + systemReason(errno));
}

void OperationRecord::note(std::string_view text)
{
    if (file_ == nullptr)
        return;
    // Measured on the steady clock, so a change of the system time cannot make the stamps jump.
    // After one and a half seconds the stamp is "1.500000 ".
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.6f ",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
    std::string stamped(stamp);
    stamped += text;
    line(stamped);
}

void OperationRecord::finish(const RecordOutcome& outcome)
{
    if (file_ == nullptr)
        return;
    line("ended: " + utcText(std::chrono::system_clock::now()));
    line("outcome: " + outcome.outcome);
    if (!outcome.statusLine.empty())
        line(namedValue("status line", outcome.statusLine));
    if (!outcome.box.empty())
        line(namedValue("box", outcome.box));
    if (!outcome.message.empty())
        line(namedValue("message", withoutFinalLineFeed(outcome.message)));
    if (!outcome.output.empty())
        line(namedValue("output", withoutFinalLineFeed(outcome.output)));
    if (outcome.exitStatus >= 0)
        line("exit status: " + std::to_string(outcome.exitStatus));
    file_.reset();  // its own thread puts the rest on the disk
}

void OperationRecord::fail(const std::string& what)
{
    // The file goes first, so good() is already false when the warning runs. Clearing warning_
    // afterwards keeps it to one call, and an empty one makes failures silent.
    file_.reset();
    if (warning_) {
        warning_("cannot keep a record of this operation: " + what);
        warning_ = nullptr;
    }
}

}  // namespace record
