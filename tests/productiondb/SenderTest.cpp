// The sender against a real PostgreSQL: rows delivered with every column, in order,
// each once, through outages, refusals and a server that stops answering.

#include "support/DatabaseFixture.h"
#include "support/SampleRows.h"
#include "productiondb/ConnectionString.h"
#include "productiondb/Database.h"
#include "productiondb/RowFile.h"
#include "productiondb/Sender.h"
#include "record/RecordTime.h"
#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>

namespace {

using namespace productiondb;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Quick retries: the tests wait for outages to end, not for the pauses of a bench.
SenderOptions quickOptions(const fs::path& queue)
{
    // Pauses between tries run from 50 ms to 200 ms. The check for abandoned rows is short as
    // well, because one test needs a running sender to pick up rows that are let go after it
    // began.
    SenderOptions options;
    options.queueRoot = queue;
    options.firstRetry = 50ms;
    options.longestRetry = 200ms;
    options.abandonedRowsCheck = 200ms;
    return options;
}

DatabaseSettings quickSettings(const std::string& connection)
{
    // Both time limits are 2 s, so a server that says nothing is noticed well within a test's
    // patience.
    return DatabaseSettings{connection, std::chrono::seconds(2), std::chrono::seconds(2)};
}

// Keeps what the sender tells it, for the tests to compare. The calls can come while the test's
// own thread is reading, so the lists are changed under the mutex and the counter is atomic.
struct RecordingObserver : SenderObserver {
    void outageBegan(const DatabaseFailure& failure) override
    {
        const std::lock_guard lock(mutex);
        outages.push_back(failure);
    }
    void outageEnded() override { ++ended; }
    void rowSetAside(const std::string& id, const DatabaseFailure& failure) override
    {
        const std::lock_guard lock(mutex);
        setAside.emplace_back(id, failure);
    }
    // Returns a copy made under the lock, so the caller can look through it while further outages
    // are added.
    std::vector<DatabaseFailure> outagesSoFar()
    {
        const std::lock_guard lock(mutex);
        return outages;
    }

    std::mutex mutex;
    std::vector<DatabaseFailure> outages;
    // Read without the lock in the test below, which does so after its sender has ended.
    std::vector<std::pair<std::string, DatabaseFailure>> setAside;
    std::atomic<int> ended{0};
};

// The stored rows' messages in the order they went in: a transaction's id grows
// with each commit, rows of one transaction share it.
std::vector<std::string> messagesInOrderOfArrival(PostgresServer& server, const std::string& database)
{
    // xmin is the id of the transaction that inserted the row. PostgreSQL has no ordering for its
    // type, hence the way through text to bigint. Rows of one transaction are put in order by
    // outcome_at.
    return textLines(server.psql(database, "SELECT message FROM zenvar_unit_updates ORDER BY xmin::text::bigint, outcome_at"));
}

// What the database should hold for count units from first on: messagesOf("bench-1", 10, 10) gives
// units 10 to 19.
std::vector<std::string> messagesOf(const std::string& station, int first, int count)
{
    std::vector<std::string> messages;
    for (int unit = first; unit < first + count; ++unit)
        messages.push_back(sampleEntry(station, unit).row.message);
    return messages;
}

class Sending : public DatabaseTest {
protected:
    // The table has to be there before a sender starts, or its inserts would fail as statements.
    void SetUp() override { initDatabase({connection}); }
    const TempDir queue;
};

// Sends one row and compares its fifteen columns with the entry, as one line of psql output with
// tabs between the columns. A column swapped with another in the insert shows up here as a
// difference in the text.
TEST_F(Sending, EveryColumnOfARowReachesTheDatabase)
{
    const UnitEntry entry = sampleEntry("bench-7", 4);
    {
        Sender sender(quickSettings(connection), quickOptions(queue.path()));
        ASSERT_EQ(sender.submit(entry), std::nullopt);
        ASSERT_TRUE(sender.waitUntilDelivered(60s));
        EXPECT_EQ(sender.state().link, DatabaseLink::Up);
        EXPECT_EQ(sender.state().delivered, 1u);
    }
    const record::UnitRow& row = entry.row;
    // The time is written out to the millisecond in the same form as utcText gives, so both sides
    // compare as text. The duration 16.25 is exact in binary, so it comes back without rounding.
    EXPECT_EQ(server().psql(database, "SELECT unit_id, to_char(outcome_at, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), station, "
                                      "program_version, place, hardware_address, found_state, found_version, outcome, "
                                      "exit_status, message, duration_seconds, image_path, image_sha256, record_path "
                                      "FROM zenvar_unit_updates"),
              entry.id + "\t" + record::utcText(row.time, record::UtcStyle::Iso8601) + "\t" + entry.station + "\t" + entry.programVersion + "\t" +
                  row.interface + "\t" + row.hardwareAddress + "\t" + row.state + "\t" + row.version + "\t" + row.outcome +
                  "\t" + std::to_string(row.exitStatus) + "\t" + row.message + "\t16.25\t" + row.imagePath + "\t" + row.imageSha256 + "\t" + row.recordPath +
                  "\n");
}

TEST_F(Sending, RowsWaitWhileTheServerIsDownAndThenArriveOnceInOrder)
{
    RecordingObserver observer;
    Sender sender(quickSettings(connection), quickOptions(queue.path()), &observer);
    for (int unit = 0; unit < 5; ++unit)
        ASSERT_EQ(sender.submit(sampleEntry("bench-1", unit)), std::nullopt);
    // The first five rows go through while the server runs, so the stop below hits a sender whose
    // link was already up.
    ASSERT_TRUE(sender.waitUntilDelivered(60s));

    server().stop();
    for (int unit = 5; unit < 40; ++unit)
        ASSERT_EQ(sender.submit(sampleEntry("bench-1", unit)), std::nullopt);
    // The outage shows up when a delivery fails, some time after submit has returned, so the test
    // polls for it.
    ASSERT_TRUE(eventually([&] { return sender.state().link == DatabaseLink::Waiting; }));
    // Tried again and again meanwhile; the outage is told once.
    std::this_thread::sleep_for(1s);
    const SenderState down = sender.state();
    // Units 5 to 39 are the 35 rows that wait; the five delivered before are no longer counted.
    EXPECT_EQ(down.waiting, 35u);
    ASSERT_TRUE(down.failure);
    EXPECT_EQ(observer.outagesSoFar().size(), 1u);

    server().start();
    ASSERT_TRUE(sender.waitUntilDelivered(60s));
    // Forty messages in the order of their units: a lost row, a double one or one that overtook
    // another would each make the lists differ.
    EXPECT_EQ(messagesInOrderOfArrival(server(), database), messagesOf("bench-1", 0, 40));
    EXPECT_EQ(observer.outagesSoFar().size(), 1u);
    // The end of the outage may be told a moment after the last row is delivered, so this is
    // polled and not read once.
    EXPECT_TRUE(eventually([&] { return observer.ended == 1; }));
    EXPECT_EQ(sender.state().link, DatabaseLink::Up);
}

TEST_F(Sending, ARowSentAgainAfterALostAnswerIsNotStoredTwice)
{
    // Delivered, then its file back in the queue as a crash before its removal leaves it.
    std::vector<std::string> kept;
    {
        Sender sender(quickSettings(connection), quickOptions(queue.path()));
        for (int unit = 0; unit < 3; ++unit) {
            const UnitEntry entry = sampleEntry("bench-1", unit);
            // The text is kept before sending, because the queue's own file is gone once the row
            // is delivered.
            kept.push_back(rowFileText(entry));
            ASSERT_EQ(sender.submit(entry), std::nullopt);
        }
        ASSERT_TRUE(sender.waitUntilDelivered(60s));
    }
    // Built like the folder of a sender that has ended: under the key of this connection, with a
    // time in its name that lies before that of a folder made now. No process holds it, so the
    // next sender can take it over.
    const fs::path crashed = queue.path() / "database-queues" / databaseKey(connection) / "20000101T000000.000Z-crashed";
    fs::create_directories(crashed);
    // The names run 0000.row, 0001.row, 0002.row, in the order of the units.
    for (std::size_t at = 0; at < kept.size(); ++at)
        std::ofstream(crashed / ("000" + std::to_string(at) + ".row")) << kept[at];

    Sender again(quickSettings(connection), quickOptions(queue.path()));
    ASSERT_EQ(again.submit(sampleEntry("bench-1", 3)), std::nullopt);
    ASSERT_TRUE(again.waitUntilDelivered(60s));
    // Seven rows were sent in all, units 0 to 2 twice, and four are stored. The repeats have to
    // count as delivered, or they would wait for ever or be set aside.
    EXPECT_EQ(messagesInOrderOfArrival(server(), database), messagesOf("bench-1", 0, 4));
    // The folder goes once its rows are out, repeats included.
    EXPECT_FALSE(fs::exists(crashed));
}

// One row breaks a constraint in the middle of a backlog. The sender has to find out which one it
// is, set it aside and still deliver its neighbours in order, without taking the refusal for an
// outage that holds up the whole queue.
TEST_F(Sending, ARowRefusedForGoodIsKeptAsideWithTheReasonAndTheRestArrive)
{
    // The space after 13 keeps the pattern to that one unit; without it, unit 130 would match too.
    server().psql(database, "ALTER TABLE zenvar_unit_updates ADD CONSTRAINT no_unit_13 CHECK (message NOT LIKE 'unit 13 %')");
    RecordingObserver observer;
    {
        Sender sender(quickSettings(connection), quickOptions(queue.path()), &observer);
        // A backlog, so that the refused row sits in a batch with others.
        server().stop();
        for (int unit = 10; unit < 20; ++unit)
            ASSERT_EQ(sender.submit(sampleEntry("bench-1", unit)), std::nullopt);
        server().start();
        // A row set aside no longer waits, so the wait can end although one row was not stored.
        ASSERT_TRUE(sender.waitUntilDelivered(60s));
        EXPECT_EQ(sender.state().setAside, 1u);
    }
    std::vector<std::string> expected = messagesOf("bench-1", 10, 10);
    // The list starts at unit 10, so place 3 is unit 13.
    expected.erase(expected.begin() + 3);
    std::vector<std::string> stored = messagesInOrderOfArrival(server(), database);
    EXPECT_EQ(stored, expected);
    ASSERT_EQ(observer.setAside.size(), 1u);
    EXPECT_EQ(observer.setAside[0].second.kind, FailureKind::RowRefused);
    // The SQLSTATE that PostgreSQL gives for a violated check constraint.
    EXPECT_EQ(observer.setAside[0].second.sqlState, "23514");
    EXPECT_NE(observer.setAside[0].second.reason.find("no_unit_13"), std::string::npos) << observer.setAside[0].second.reason;
    // A later sender counts it and sends it no more.
    Sender later(quickSettings(connection), quickOptions(queue.path()));
    EXPECT_EQ(later.state().setAside, 1u);
    EXPECT_EQ(later.state().waiting, 0u);
}

// Here the connection is good and the insert itself fails, for a cause that lies in the database
// and not in a row. Such rows have to wait and go out once the table is back; setting them aside
// would lose them for the database.
TEST_F(Sending, AnInsertThatFailsKeepsTheRowsWaitingWithTheServersReason)
{
    // Renaming makes the table vanish for the sender and keeps its structure for the way back.
    server().psql(database, "ALTER TABLE zenvar_unit_updates RENAME TO zenvar_unit_updates_away");
    RecordingObserver observer;
    Sender sender(quickSettings(connection), quickOptions(queue.path()), &observer);
    ASSERT_EQ(sender.submit(sampleEntry("bench-1", 1)), std::nullopt);
    ASSERT_TRUE(eventually([&] { return !observer.outagesSoFar().empty(); }));
    EXPECT_EQ(observer.outagesSoFar()[0].kind, FailureKind::StatementFailed);
    EXPECT_NE(observer.outagesSoFar()[0].reason.find("zenvar_unit_updates"), std::string::npos);
    server().psql(database, "ALTER TABLE zenvar_unit_updates_away RENAME TO zenvar_unit_updates");
    ASSERT_TRUE(sender.waitUntilDelivered(60s));
    // The outage was over the table, so no row may have been blamed for it.
    EXPECT_EQ(sender.state().setAside, 0u);
}

// A listener that takes connections and never says a word.
class SilentServer {
public:
    // Opens the socket, binds it to loopback, listens, and then asks for the port, in that order:
    // the port is left at zero, so the system picks a free one at bind, and getsockname can tell
    // it only afterwards.
    SilentServer()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The system completes connections for a listening socket by itself, up to the backlog of
        // 16. A client therefore connects although accept is not called, and then waits for an
        // answer.
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(socket_, 16) != 0 || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on loopback");
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(socket_); }
    int port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

// The sender hangs while it is still connecting. Neither submit, which has only to put the row in
// the queue, nor the destructor may wait for that call to come back.
TEST_F(Sending, AServerThatNeverAnswersHoldsUpNeitherSubmitNorTheEnd)
{
    const SilentServer silent;
    RecordingObserver observer;
    const std::string connectionToSilence = "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" + std::to_string(silent.port()) +
                                            ";Database=x;UID=u;PWD=" + PostgresServer::kPassword;
    // Held by pointer so that its end can be timed on its own.
    auto sender = std::make_unique<Sender>(quickSettings(connectionToSilence), quickOptions(queue.path()), &observer);
    for (int unit = 0; unit < 20; ++unit)
        ASSERT_EQ(sender->submit(sampleEntry("bench-1", unit)), std::nullopt);
    // Nothing can be delivered to this server, so the twenty rows are still counted as waiting.
    EXPECT_EQ(sender->state().waiting, 20u);
    ASSERT_TRUE(eventually([&] { return !observer.outagesSoFar().empty(); }));
    const auto ending = std::chrono::steady_clock::now();
    sender.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - ending, 10s);  // its grace is 2 s; this only stops a hang
}

// Unlike the test above, the server falls silent on a connection that has already worked. The
// sender has to report it, end in time although its call still hangs, and leave the rows in a
// state where another sender can deliver them.
TEST_F(Sending, AServerThatStopsAnsweringMidwayIsToldAndTheRowsArriveWhenItWakes)
{
    RecordingObserver observer;
    auto sender = std::make_unique<Sender>(quickSettings(connection), quickOptions(queue.path()), &observer);
    ASSERT_EQ(sender->submit(sampleEntry("bench-1", 0)), std::nullopt);
    // The first row proves the connection open before the pause.
    ASSERT_TRUE(sender->waitUntilDelivered(60s));

    // The server is paused and not stopped: its connections stay open, so a call gets no error and
    // simply does not return.
    server().pause();
    for (int unit = 1; unit < 10; ++unit)
        ASSERT_EQ(sender->submit(sampleEntry("bench-1", unit)), std::nullopt);
    // The sender's call hangs in the stopped server: the watchdog tells it.
    ASSERT_TRUE(eventually([&] { return !observer.outagesSoFar().empty(); }));
    EXPECT_EQ(observer.outagesSoFar()[0].kind, FailureKind::NoAnswer);
    EXPECT_EQ(sender->state().link, DatabaseLink::Waiting);
    const auto ending = std::chrono::steady_clock::now();
    // Ends the sender while the server is still paused, the hardest moment for it, since the
    // hanging call cannot finish.
    sender.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - ending, 10s);
    server().resume();

    // The rows left waiting go out with the next sender, once the call left behind
    // has ended and let go of them.
    Sender next(quickSettings(connection), quickOptions(queue.path()));
    // Counts rows in the database and does not ask the new sender: until the old call lets go, the
    // new one may have nothing waiting and would seem to be done.
    ASSERT_TRUE(eventually([&] { return server().psql(database, "SELECT count(*) FROM zenvar_unit_updates") == "10\n"; }));
    // The call left behind may still store its rows once the server wakes, and they may then be
    // sent again; ten rows in order show that neither doubled nor mixed them.
    EXPECT_EQ(messagesInOrderOfArrival(server(), database), messagesOf("bench-1", 0, 10));
}

}  // namespace
