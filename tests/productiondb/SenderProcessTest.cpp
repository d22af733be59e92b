// Senders in processes of their own (send-rows): one killed while its rows wait,
// and two benches writing at once.

#include "support/DatabaseFixture.h"
#include "support/SampleRows.h"
#include "productiondb/Database.h"
#include "productiondb/Sender.h"
#include "support/TestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

namespace {

using namespace productiondb;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// send-rows as a child that dies with the test, its output in a file.
class SendRows {
public:
    // The parent goes on with the child's process id, while the child sends its output to the file
    // and becomes send-rows. The _exit calls end a child that got no further without running the
    // test program's own exit handlers.
    SendRows(const std::string& connection, const std::vector<std::string>& arguments, const fs::path& output)
        : output_(output)
    {
        // Taken before the fork, since the child needs it to tell whether its parent is still the
        // same.
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ != 0)
            return;
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal is sent only for a parent that dies after prctl. If the test ended
        // between fork and prctl, the child has another parent by now and has to leave by itself.
        if (::getppid() != parent)
            ::_exit(126);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::setenv("ZENVAR_TEST_DATABASE", connection.c_str(), 1);
        // The pointers lead into strings that live until execv replaces the process; execv wants a
        // null pointer at the end.
        std::vector<char*> argv{const_cast<char*>(SEND_ROWS_PATH)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // A child nobody waited for is killed and reaped, so a failed assertion leaves no process
    // behind.
    ~SendRows()
    {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }

    // Gives the raw status of waitpid, not the exit code: 0 means a normal exit with 0, while exit
    // code 1 comes as 256.
    int wait()
    {
        if (!status_) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            // A process can be reaped once, so the status is kept for later calls and for the
            // destructor.
            status_ = status;
        }
        return *status_;
    }
    void kill() { ::kill(pid_, SIGKILL); }
    // Reads the file afresh, so it can be polled while the child is still writing.
    std::string output() const
    {
        std::ifstream in(output_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    fs::path output_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

class SenderProcesses : public DatabaseTest {
protected:
    void SetUp() override { initDatabase({connection}); }
    std::string stored(const std::string& sql) const { return server().psql(database, sql); }
    const TempDir folder;
};

TEST_F(SenderProcesses, RowsOfASenderKilledWhileTheyWaitArriveOnceWithTheNextOne)
{
    // With the server down before the child starts, none of its rows can be delivered ahead of the
    // kill.
    server().stop();
    {
        SendRows killed(connection, {folder.path().string(), "bench-1", "0", "30", "hold"}, folder.file("killed.out"));
        // send-rows prints this line after its last submit has succeeded, so from here on the
        // thirty rows are in the queue.
        ASSERT_TRUE(eventually([&] { return killed.output().find("submitted 30") != std::string::npos; })) << killed.output();
        killed.kill();
        // Waits until the process is really gone, so that the next sender finds its rows abandoned
        // and not still in use.
        killed.wait();
    }
    server().start();
    SendRows next(connection, {folder.path().string(), "bench-1", "30", "5", "wait", "60"}, folder.file("next.out"));
    EXPECT_EQ(next.wait(), 0) << next.output();
    EXPECT_EQ(stored("SELECT count(*), count(DISTINCT unit_id) FROM zenvar_unit_updates"), "35\t35\n");
    std::vector<std::string> expected;
    for (int unit = 0; unit < 35; ++unit)
        expected.push_back(sampleEntry("bench-1", unit).row.message);
    // Units 0 to 29 of the killed process have to come before 30 to 34 of the next one.
    EXPECT_EQ(textLines(stored("SELECT message FROM zenvar_unit_updates ORDER BY xmin::text::bigint, outcome_at")), expected);
}

TEST_F(SenderProcesses, TwoBenchesWriteAtOnce)
{
    SendRows first(connection, {folder.path().string(), "bench-a", "0", "300", "wait", "120"}, folder.file("a.out"));
    SendRows second(connection, {folder.path().string(), "bench-b", "0", "300", "wait", "120"}, folder.file("b.out"));
    EXPECT_EQ(first.wait(), 0) << first.output();
    EXPECT_EQ(second.wait(), 0) << second.output();
    // 300 rows and 300 different messages for a station mean that none was lost and none stored
    // twice.
    EXPECT_EQ(textLines(stored("SELECT station, count(*), count(DISTINCT message) FROM zenvar_unit_updates GROUP BY station "
                               "ORDER BY station")),
              (std::vector<std::string>{"bench-a\t300\t300", "bench-b\t300\t300"}));
    EXPECT_EQ(first.output().find(PostgresServer::kPassword), std::string::npos);
}

}  // namespace
