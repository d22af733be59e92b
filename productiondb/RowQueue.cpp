#include "RowQueue.h"

#include "ConnectionString.h"
#include "QueueFiles.h"
#include "RowFile.h"
#include "record/PathText.h"
#include "record/RecordTime.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace productiondb {
namespace {

namespace fs = std::filesystem;

constexpr char kRowExtension[] = ".row";
constexpr char kSetAsideFolder[] = "set-aside";

// The first row files of a folder, at most limit, in the order they were written. A
// long backlog is read a batch at a time in memory that does not grow with it: only
// the limit's worth of names is kept while the folder is read.
std::vector<fs::path> rowFiles(const fs::path& folder, std::size_t limit = SIZE_MAX)
{
    std::vector<fs::path> files;  // a heap, the latest of those kept on top
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end && limit > 0; entry.increment(error)) {
        if (entry->path().extension() != kRowExtension)
            continue;
        if (files.size() == limit) {
            if (!(entry->path() < files.front()))
                continue;
            std::pop_heap(files.begin(), files.end());
            files.pop_back();
        }
        files.push_back(entry->path());
        std::push_heap(files.begin(), files.end());
    }
    std::sort_heap(files.begin(), files.end());
    return files;
}

bool hasRows(const fs::path& folder)
{
    return !rowFiles(folder, 1).empty();
}

std::size_t rowCount(const fs::path& folder)
{
    std::size_t count = 0;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        count += entry->path().extension() == kRowExtension;
    return count;
}

std::size_t filesIn(const fs::path& folder)
{
    std::error_code error;
    std::size_t count = 0;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        ++count;
    return count;
}

std::string readWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A name for this sender's folder that sorts after those of senders started before it.
std::string senderFolderName()
{
    std::random_device random;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", unsigned(random()));
    return record::utcText(std::chrono::system_clock::now(), record::UtcStyle::FileName) + "-" + suffix;
}

[[noreturn]] void cannotMake(const fs::path& folder, const std::string& reason)
{
    throw std::runtime_error("cannot make the database queue " + record::pathText(folder) + ": " + reason);
}

}  // namespace

struct RowQueue::HeldFolder {
    fs::path path;
    std::unique_ptr<FolderHold> hold;
    bool own = false;
};

RowQueue::RowQueue(const fs::path& root, const std::string& connection)
    : folder_(root / "database-queues" / databaseKey(connection)), ownName_(senderFolderName())
{
    std::error_code error;
    fs::create_directories(folder_ / kSetAsideFolder, error);
    if (error)
        cannotMake(folder_, error.message());
    // For people only, so a sender that starts at the same moment may write it instead.
    if (!fs::exists(folder_ / "database.txt", error))
        (void)writeFileDurably(folder_ / "database.txt", maskedConnectionString(connection) + "\n");
    const fs::path own = folder_ / ownName_;
    fs::create_directory(own, error);
    auto hold = error ? nullptr : FolderHold::take(own);
    if (hold == nullptr)
        cannotMake(own, error ? error.message() : "it cannot be held");
    held_.push_back(std::make_unique<HeldFolder>(HeldFolder{own, std::move(hold), true}));
    setAside_ = filesIn(folder_ / kSetAsideFolder);
}

RowQueue::~RowQueue()
{
    // Folders with rows left stay for a later sender; empty ones go.
    for (const auto& held : held_) {
        if (!hasRows(held->path))
            held->hold->removeFolder();
    }
}

std::optional<std::string> RowQueue::push(const UnitEntry& entry)
{
    char name[32];
    std::snprintf(name, sizeof name, "%016llu", static_cast<unsigned long long>(nextRow_++));
    const fs::path file = folder_ / ownName_ / (std::string(name) + kRowExtension);
    if (auto failure = writeFileDurably(file, rowFileText(entry)))
        return record::pathText(file) + ": " + *failure;
    // Counted under the lock that oldest() lists under: it either saw the file or
    // counts from before this.
    const std::lock_guard lock(mutex_);
    ++waiting_;
    return std::nullopt;
}

void RowQueue::adoptAbandoned()
{
    std::error_code error;
    std::vector<fs::path> folders;
    for (fs::directory_iterator entry(folder_, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->is_directory(error) && entry->path().filename() != kSetAsideFolder)
            folders.push_back(entry->path());
    }
    const std::lock_guard lock(mutex_);
    for (const fs::path& path : folders) {
        const bool known = std::any_of(held_.begin(), held_.end(), [&](const auto& held) { return held->path == path; });
        if (known)
            continue;
        auto hold = FolderHold::take(path);
        if (hold == nullptr)
            continue;  // its sender still runs
        waiting_ += rowCount(path);
        held_.push_back(std::make_unique<HeldFolder>(HeldFolder{path, std::move(hold), false}));
    }
    // Older senders' rows first: the folders' names begin with their start.
    std::sort(held_.begin(), held_.end(), [](const auto& a, const auto& b) { return a->path < b->path; });
}

std::vector<QueuedRow> RowQueue::oldest(std::size_t count)
{
    const std::lock_guard lock(mutex_);
    std::vector<QueuedRow> rows;
    for (auto held = held_.begin(); held != held_.end() && rows.size() < count; ++held) {
        const std::vector<fs::path> files = rowFiles((*held)->path, count - rows.size());
        for (std::size_t at = 0; at < files.size() && rows.size() < count; ++at)
            rows.push_back(QueuedRow{files[at], rowFromFileText(readWhole(files[at]))});
    }
    // Every row was seen: the count is what is there (another sender may have sent some).
    if (rows.size() < count)
        waiting_ = rows.size();
    return rows;
}

void RowQueue::releaseEmptyFolders()
{
    const std::lock_guard lock(mutex_);
    std::erase_if(held_, [](const auto& held) {
        if (held->own || hasRows(held->path))
            return false;
        held->hold->removeFolder();
        return true;
    });
}

void RowQueue::remove(const QueuedRow& row)
{
    std::error_code error;
    if (fs::remove(row.file, error))
        --waiting_;
}

void RowQueue::setAside(const QueuedRow& row, const DatabaseFailure& failure)
{
    const std::string name = row.file.parent_path().filename().string() + "-" + row.file.stem().string() + ".json";
    // Kept aside before it leaves the queue: a crash between the two keeps it twice, never not at all.
    if (writeFileDurably(folder_ / kSetAsideFolder / name, setAsideFileText(readWhole(row.file), failure)))
        return;
    ++setAside_;
    remove(row);
}

}  // namespace productiondb
