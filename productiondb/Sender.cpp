#include "Sender.h"

#include "ConnectionString.h"
#include "Odbc.h"
#include "RowQueue.h"
#include "UnitTable.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace productiondb {
namespace {

using Clock = std::chrono::steady_clock;

// How much longer than its own time-out a call may take before it counts as hanging:
// the driver's time-out fires first when the driver has one.
constexpr auto kHangSlack = std::chrono::seconds(2);

}  // namespace

struct SenderCore : CallWatch {
    SenderCore(DatabaseSettings settingsGiven, const SenderOptions& optionsGiven, SenderObserver* observerGiven)
        : settings(std::move(settingsGiven)),
          options(optionsGiven),
          queue(options.queueRoot, settings.connection),
          observer(observerGiven)
    {
    }

    const DatabaseSettings settings;
    const SenderOptions options;
    RowQueue queue;

    mutable std::mutex mutex;
    std::condition_variable wake;       // the worker: a row came, or stop
    std::condition_variable watchWake;  // the watchdog: a call started, or stop
    std::condition_variable changed;    // rows delivered, the link up, the worker ended
    std::atomic<bool> stopping{false};
    bool workerDone = false;
    bool reportDue = false;
    DatabaseLink link = DatabaseLink::Connecting;
    std::optional<DatabaseFailure> failure;
    std::size_t delivered = 0;
    bool outageOpen = false;
    std::optional<Clock::time_point> busyUntil;
    bool hangReported = false;

    std::mutex observerMutex;  // held while the observer is called, so that it can be let go
    SenderObserver* observer;

    SenderState snapshot() const
    {
        return SenderState{link, failure, queue.waiting(), queue.setAsideCount(), delivered};
    }

    void tell(const std::function<void(SenderObserver&)>& call)
    {
        const std::lock_guard lock(observerMutex);
        if (observer != nullptr)
            call(*observer);
    }

    void callStarted(std::chrono::seconds limit) override
    {
        const std::lock_guard lock(mutex);
        busyUntil = Clock::now() + limit + kHangSlack;
        hangReported = false;
        watchWake.notify_all();
    }

    void callEnded() override
    {
        const std::lock_guard lock(mutex);
        busyUntil.reset();
    }

    // The rows go out.
    void up()
    {
        SenderState state;
        bool ended = false;
        {
            const std::lock_guard lock(mutex);
            link = DatabaseLink::Up;
            failure.reset();
            ended = outageOpen;
            outageOpen = false;
            state = snapshot();
            changed.notify_all();
        }
        tell([&](SenderObserver& o) { o.stateChanged(state); });
        if (ended)
            tell([](SenderObserver& o) { o.outageEnded(); });
    }

    // They wait, for this reason.
    void down(const DatabaseFailure& why)
    {
        SenderState state;
        bool began = false;
        {
            const std::lock_guard lock(mutex);
            link = DatabaseLink::Waiting;
            failure = why;
            began = !outageOpen;
            outageOpen = true;
            state = snapshot();
        }
        tell([&](SenderObserver& o) { o.stateChanged(state); });
        if (began)
            tell([&](SenderObserver& o) { o.outageBegan(why); });
    }

    void reportState()
    {
        SenderState state;
        {
            const std::lock_guard lock(mutex);
            state = snapshot();
        }
        tell([&](SenderObserver& o) { o.stateChanged(state); });
    }
};

namespace {

// The worker's side: its connection, and the rows it sends through it.
class Delivery {
public:
    explicit Delivery(SenderCore& core) : core_(core) {}

    bool connected() const { return connection_ != nullptr; }
    // Whether the connection took rows before: a failure then may be the connection's
    // own (the server restarted since), worth a new one at once.
    bool provenConnection() const { return proven_; }

    void connect()
    {
        connection_ = std::make_unique<OdbcConnection>(core_.settings, &core_);
        connection_->setAutocommit(false);
        inserter_ = std::make_unique<UnitInserter>(*connection_);
        proven_ = false;
    }

    void disconnect()
    {
        inserter_.reset();
        connection_.reset();
    }

    // Sends rows, in one transaction when none is refused; a refused row is kept
    // aside and the others are sent one by one. Raises DatabaseError when the rows
    // must wait.
    void send(const std::vector<QueuedRow>& rows)
    {
        std::vector<const QueuedRow*> readable;
        for (const QueuedRow& row : rows) {
            if (row.entry)
                readable.push_back(&row);
            else
                setAside(row, DatabaseFailure{FailureKind::RowUnreadable, "", ""});
        }
        if (readable.empty())
            return;
        try {
            for (const QueuedRow* row : readable) {
                if (core_.stopping) {
                    connection_->rollback();
                    return;
                }
                inserter_->insert(*row->entry);
            }
            connection_->commit();
        } catch (const DatabaseError& error) {
            connection_->rollback();
            if (!refusesOnlyTheRow(error.failure()))
                throw;
            for (const QueuedRow* row : readable) {
                if (!core_.stopping)
                    sendAlone(*row);
            }
            return;
        }
        delivered(readable);
    }

private:
    void sendAlone(const QueuedRow& row)
    {
        try {
            inserter_->insert(*row.entry);
            connection_->commit();
        } catch (const DatabaseError& error) {
            connection_->rollback();
            if (!refusesOnlyTheRow(error.failure()))
                throw;
            // The same id sent by another sender at the same moment is refused as a
            // duplicate: it is there, which is all that was asked.
            const bool there = inserter_->stored(row.entry->id);
            connection_->rollback();
            if (!there) {
                setAside(row, error.failure());
                return;
            }
        }
        delivered({&row});
    }

    void delivered(const std::vector<const QueuedRow*>& rows)
    {
        proven_ = true;
        std::vector<std::string> ids;
        for (const QueuedRow* row : rows) {
            core_.queue.remove(*row);
            ids.push_back(row->entry->id);
        }
        {
            const std::lock_guard lock(core_.mutex);
            core_.delivered += rows.size();
            core_.changed.notify_all();
        }
        core_.tell([&](SenderObserver& o) { o.rowsDelivered(ids); });
    }

    void setAside(const QueuedRow& row, const DatabaseFailure& failure)
    {
        core_.queue.setAside(row, failure);
        {
            const std::lock_guard lock(core_.mutex);
            core_.changed.notify_all();
        }
        const std::string id = row.entry ? row.entry->id : "";
        core_.tell([&](SenderObserver& o) { o.rowSetAside(id, failure); });
    }

    SenderCore& core_;
    std::unique_ptr<OdbcConnection> connection_;
    std::unique_ptr<UnitInserter> inserter_;
    bool proven_ = false;
};

void work(SenderCore& core)
{
    Delivery delivery(core);
    std::chrono::milliseconds pause = core.options.firstRetry;
    bool failing = false;
    auto retryAt = Clock::now();
    auto abandonedCheckAt = Clock::now();
    const auto fail = [&](const DatabaseFailure& failure) {
        delivery.disconnect();
        core.down(failure);
        failing = true;
        retryAt = Clock::now() + pause;
        pause = std::min(pause * 2, core.options.longestRetry);
    };
    const auto succeed = [&] {
        failing = false;
        pause = core.options.firstRetry;
        core.up();
    };

    while (!core.stopping) {
        {
            std::unique_lock lock(core.mutex);
            const bool idle = delivery.connected() && core.queue.waiting() == 0;
            const auto until = failing ? retryAt : idle ? abandonedCheckAt : Clock::now();
            const auto due = [&] {
                return core.stopping || core.reportDue || (!failing && core.queue.waiting() > 0);
            };
            core.wake.wait_until(lock, until, due);
            if (core.stopping)
                break;
            if (core.reportDue) {
                core.reportDue = false;
                lock.unlock();
                core.reportState();
                if (Clock::now() < until && !(!failing && core.queue.waiting() > 0))
                    continue;
            }
        }
        if (Clock::now() >= abandonedCheckAt) {
            core.queue.adoptAbandoned();
            abandonedCheckAt = Clock::now() + core.options.abandonedRowsCheck;
        }
        if (!delivery.connected()) {
            try {
                delivery.connect();
            } catch (const DatabaseError& error) {
                fail(error.failure());
                continue;
            }
            // With rows waiting, the outage ends only when they go out.
            if (core.queue.waiting() == 0) {
                succeed();
                continue;
            }
        }
        const std::vector<QueuedRow> rows = core.queue.oldest(core.options.batchRows);
        if (rows.empty())
            continue;
        try {
            delivery.send(rows);
        } catch (const DatabaseError& error) {
            if (delivery.provenConnection() && !failing) {
                delivery.disconnect();  // tried again at once, on a new connection
                continue;
            }
            fail(error.failure());
            continue;
        }
        if (core.queue.waiting() == 0)
            core.queue.releaseEmptyFolders();
        if (!core.stopping)
            succeed();
    }
    const std::lock_guard lock(core.mutex);
    core.workerDone = true;
    core.changed.notify_all();
}

// Tells an outage when a call to the server outlives its limit: the worker cannot,
// being inside that call.
void watch(SenderCore& core)
{
    std::unique_lock lock(core.mutex);
    while (!core.stopping) {
        if (core.busyUntil && !core.hangReported) {
            const Clock::time_point until = *core.busyUntil;
            const bool ended = core.watchWake.wait_until(
                lock, until, [&] { return core.stopping || core.busyUntil != std::optional(until); });
            if (ended)
                continue;
            core.hangReported = true;
            lock.unlock();
            core.down(DatabaseFailure{FailureKind::NoAnswer, "", ""});
            lock.lock();
        } else {
            core.watchWake.wait(lock, [&] { return core.stopping || (core.busyUntil && !core.hangReported); });
        }
    }
}

}  // namespace

Sender::Sender(DatabaseSettings settings, SenderOptions options, SenderObserver* observer)
    : masked_(maskedConnectionString(settings.connection))
{
    core_ = std::make_shared<SenderCore>(std::move(settings), options, observer);
    core_->queue.adoptAbandoned();
    worker_ = std::thread([core = core_] { work(*core); });
    watchdog_ = std::thread([core = core_] { watch(*core); });
}

Sender::~Sender()
{
    {
        const std::lock_guard lock(core_->mutex);
        core_->stopping = true;
    }
    core_->wake.notify_all();
    core_->watchWake.notify_all();
    {
        const std::lock_guard lock(core_->observerMutex);
        core_->observer = nullptr;
    }
    bool done = false;
    {
        std::unique_lock lock(core_->mutex);
        done = core_->changed.wait_for(lock, core_->options.shutdownGrace, [&] { return core_->workerDone; });
    }
    watchdog_.join();
    // A worker stuck in a call to a server that does not answer is left to it: it
    // holds its own share of what it uses, and its rows stay on the disk for the next.
    if (done)
        worker_.join();
    else
        worker_.detach();
}

std::optional<std::string> Sender::submit(const UnitEntry& entry)
{
    if (auto failure = core_->queue.push(entry))
        return failure;
    {
        const std::lock_guard lock(core_->mutex);
        core_->reportDue = true;
    }
    core_->wake.notify_all();
    return std::nullopt;
}

SenderState Sender::state() const
{
    const std::lock_guard lock(core_->mutex);
    SenderState state = core_->snapshot();
    return state;
}

bool Sender::waitUntilDelivered(std::chrono::milliseconds limit)
{
    std::unique_lock lock(core_->mutex);
    return core_->changed.wait_for(lock, limit,
                                   [&] { return core_->queue.waiting() == 0 && core_->link == DatabaseLink::Up; });
}

}  // namespace productiondb
