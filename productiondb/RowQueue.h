#pragma once

#include "productiondb/DatabaseFailure.h"
#include "productiondb/UnitEntry.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace productiondb {

class FolderHold;

// A row on its way, as the queue hands it out: its file, and the entry read from it.
struct QueuedRow {
    std::filesystem::path file;
    std::optional<UnitEntry> entry;  // nothing: the file could not be read back
};

// The rows that wait for one database, on disk: <root>/database-queues/<key>/, where
// the key is databaseKey() of the connection string (never the string, which may
// hold a password; database.txt beside the rows names it, masked). Each sender
// writes a folder of its own, one file per row, named so that they sort in the order
// given, and holds the folder while it lives. A sender takes over the folders of
// senders that are gone, and their rows go first. Rows refused for good go to
// set-aside/ with the reason.
class RowQueue {
public:
    // Raises std::runtime_error with the path and the system's reason when the folder
    // cannot be made.
    RowQueue(const std::filesystem::path& root, const std::string& connection);
    ~RowQueue();
    RowQueue(const RowQueue&) = delete;
    RowQueue& operator=(const RowQueue&) = delete;

    // Puts the row on the disk before it returns; the system's reason when it could not.
    // Safe to call from any thread.
    std::optional<std::string> push(const UnitEntry& entry);

    // Takes over the folders whose senders are gone (another process, now ended).
    void adoptAbandoned();

    // The oldest waiting rows, up to count, in order.
    std::vector<QueuedRow> oldest(std::size_t count);
    // Deletes the folders taken over whose rows are all gone.
    void releaseEmptyFolders();
    // The row reached the database.
    void remove(const QueuedRow& row);
    // The row is refused for good: it goes aside with the failure.
    void setAside(const QueuedRow& row, const DatabaseFailure& failure);

    std::size_t waiting() const { return waiting_; }
    std::size_t setAsideCount() const { return setAside_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    struct HeldFolder;

    std::filesystem::path folder_;
    std::string ownName_;
    std::mutex mutex_;  // the held folders
    std::vector<std::unique_ptr<HeldFolder>> held_;  // in the order their rows go
    std::atomic<std::uint64_t> nextRow_{0};
    std::atomic<std::size_t> waiting_{0};
    std::atomic<std::size_t> setAside_{0};
};

}  // namespace productiondb
