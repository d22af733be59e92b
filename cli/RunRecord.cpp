#include "RunRecord.h"

#include "JsonLine.h"
#include "record/PathText.h"
#include "record/RecordFolder.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>

namespace flash {
namespace {

// Never cuts: a text wider than its column moves the rest of the row to the right.
std::string padded(std::string text, std::size_t width)
{
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

}  // namespace

std::unique_ptr<record::OperationRecord> startRecord(const RunRequest& run, const std::string& interface,
                                                     record::RecordWarning warning)
{
    if (!run.record)
        return nullptr;
    record::RecordHeader header;
    header.program = "zenvar-flash";
    header.operation = station::operationName(run.operation);
    header.target = run.broadcast ? "broadcast " + run.host : run.host;
    header.interface = interface;
    if (run.operation == station::Operation::Update)
        header.imagePath = run.imagePath;
    return std::make_unique<record::OperationRecord>(record::defaultRecordFolder(), header, std::move(warning));
}

std::string recordNamedLine(const std::string& path)
{
    return "The record of this operation, for support: " + path;
}

// The cast picks the stream constructor that takes a buffer, here this very object.
ShownMessages::ShownMessages(std::ostream& screen) : std::ostream(static_cast<std::streambuf*>(this)), screen_(screen) {}

int ShownMessages::overflow(int c)
{
    using Traits = std::streambuf::traits_type;
    // A single character goes the way of xsputn(), so that screen and copy agree. An eof carries
    // no character, and not_eof() turns it into a value that means success.
    if (c != Traits::eof()) {
        const char character = Traits::to_char_type(c);
        xsputn(&character, 1);
    }
    return Traits::not_eof(c);
}

std::streamsize ShownMessages::xsputn(const char* s, std::streamsize n)
{
    screen_.write(s, n);
    for (const char c : std::string_view(s, std::size_t(n))) {
        // Keeps just the last drawing of a line: after "a", a line end, "10%", a carriage return
        // and "20%", the copy holds "a" and "20%" on two lines.
        if (c == '\r')
            shown_.erase(shown_.find_last_of('\n') + 1);  // npos + 1: the whole text
        else
            shown_ += c;
    }
    return n;
}

int ShownMessages::sync()
{
    screen_.flush();
    // The -1 makes a flush of this stream fail when the screen has failed.
    return screen_ ? 0 : -1;
}

record::RecordWarning warnOnce(std::ostream& messages)
{
    struct Said {
        std::mutex mutex;
        bool said = false;
    };
    // Copies of this function share one Said through the pointer, so several records, even on
    // several threads, give one warning in all. The lock also covers the writing. messages is held
    // by reference and must outlive every copy.
    return [&messages, said = std::make_shared<Said>()](const std::string& text) {
        const std::lock_guard lock(said->mutex);
        if (!std::exchange(said->said, true))
            messages << "zenvar-flash: warning: " << text << std::endl;
    };
}

void listRecords(const OutputChoice& output, std::ostream& out)
{
    const std::filesystem::path folder = record::defaultRecordFolder();
    const auto records = record::listRecords(folder);
    if (output.json) {
        for (const record::RecordSummary& summary : records) {
            nlohmann::ordered_json json;
            json["started"] = summary.started;
            json["operation"] = summary.operation;
            json["target"] = summary.target;
            json["outcome"] = summary.outcome;
            json["path"] = record::pathText(summary.path);
            out << jsonLine(json) << "\n";
        }
        out << std::flush;
        return;
    }
    if (records.empty()) {
        out << "No records yet in " << record::pathText(folder) << ".\n";
        return;
    }
    std::size_t targetWidth = 6;
    for (const record::RecordSummary& summary : records)
        targetWidth = std::max(targetWidth, summary.target.size());
    out << padded("started", 28) << padded("operation", 10) << padded("target", targetWidth + 2)
        << padded("outcome", 24) << "record\n";
    for (const record::RecordSummary& summary : records) {
        out << padded(summary.started, 28) << padded(summary.operation, 10) << padded(summary.target, targetWidth + 2)
            << padded(summary.outcome, 24) << record::pathText(summary.path) << "\n";
    }
    out << std::flush;
}

}  // namespace flash
