#pragma once

#include "productiondb/DatabaseFailure.h"
#include "productiondb/DatabaseSettings.h"
#include "productiondb/UnitEntry.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace productiondb {

// Where the database stands for a sender.
enum class DatabaseLink {
    Connecting,  // nothing tried yet
    Up,          // the last attempt went through
    Waiting,     // the last attempt failed (or still hangs): rows wait, tried again later
};

struct SenderState {
    DatabaseLink link = DatabaseLink::Connecting;
    std::optional<DatabaseFailure> failure;  // Waiting: why
    std::size_t waiting = 0;                 // rows on disk not yet in the database
    std::size_t setAside = 0;                // rows the server refused for good, kept aside
    std::size_t delivered = 0;               // rows this sender delivered
};

// What a front end hears of a sender, from the sender's threads: it takes the calls
// to its own thread. Each call is short; none may call back into the sender but
// state().
class SenderObserver {
public:
    virtual ~SenderObserver() = default;
    // Anything of the state changed.
    virtual void stateChanged(const SenderState& /*state*/) {}
    // Rows stopped going out: once per outage, however many rows wait in it.
    virtual void outageBegan(const DatabaseFailure& /*failure*/) {}
    // They go out again.
    virtual void outageEnded() {}
    // These rows (their ids) are in the database now.
    virtual void rowsDelivered(const std::vector<std::string>& /*ids*/) {}
    // This row was refused for good and kept aside.
    virtual void rowSetAside(const std::string& /*id*/, const DatabaseFailure& /*failure*/) {}
};

struct SenderCore;

struct SenderOptions {
    // Under it the queue on disk: the record folder.
    std::filesystem::path queueRoot;
    // Waits between attempts while the database does not take the rows: the first,
    // doubled after each failure up to the longest.
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::milliseconds longestRetry{30000};
    // Rows in one transaction when many wait.
    std::size_t batchRows = 500;
    // How long the destructor lets a call to the server under way finish.
    std::chrono::milliseconds shutdownGrace{2000};
    // How often a sender with nothing to send looks for rows that a sender that is
    // gone left behind.
    std::chrono::milliseconds abandonedRowsCheck{30000};
};

// Delivers the rows of one database in the background: each unit's row is put on the
// disk in the queue (RowQueue.h) and then inserted, in order, each exactly once (the
// insert is keyed by the row's id), as soon as the server takes it. Rows that an
// earlier sender of the same database left go first. A row the server refuses for
// good is kept aside and does not hold up those after it; anything else (no server,
// the login refused, an insert that failed) keeps the rows waiting, tried again with
// a growing pause. A server that stops answering holds up nothing but the sender's
// own thread: submit never waits for the server, and the destructor waits for it at
// most shutdownGrace.
class Sender {
public:
    // Raises std::runtime_error when the queue's folder cannot be made.
    Sender(DatabaseSettings settings, SenderOptions options, SenderObserver* observer = nullptr);
    ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    // Puts the row on the disk, then returns; it is delivered later. The system's
    // reason when the disk did not take it (the row is then not queued).
    std::optional<std::string> submit(const UnitEntry& entry);

    SenderState state() const;

    // Waits until no row waits and the state says the server took them (up), or the
    // time is up; whether that came.
    bool waitUntilDelivered(std::chrono::milliseconds limit);

    // The connection string as it may be shown, its secrets masked.
    const std::string& maskedConnection() const { return masked_; }

private:
    // Shared with the threads, so that one left behind in a call that never returns
    // still has what it needs after the sender is gone.
    std::shared_ptr<SenderCore> core_;
    std::string masked_;
    std::thread worker_;
    std::thread watchdog_;
};

}  // namespace productiondb
