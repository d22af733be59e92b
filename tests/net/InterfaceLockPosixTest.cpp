// The lock of a network interface between processes on Linux: a child process,
// root's or another user's, holds it and is named by its process; killed, it leaves
// the interface free, its lock file behind included; and interfaces of another
// network namespace are others, whatever their names.

#include "net/InterfaceLock.h"
#include "support/InterfaceLockRefusal.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {

using net::InterfaceInUse;
using net::InterfaceLock;

// A child that takes the lock as user (root: 0), says so on a pipe, and waits to be killed.
class Holder {
public:
    Holder(const std::string& interfaceName, uid_t user)
    {
        int channel[2];
        if (::pipe(channel) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(channel[0]);
            char said = 'n';
            if ((user == 0 || (::setgid(user) == 0 && ::setuid(user) == 0))) {
                try {
                    static InterfaceLock held(interfaceName, "zenvar-flash line");
                    said = 'y';
                } catch (const std::exception&) {
                }
            }
            (void)!::write(channel[1], &said, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(channel[1]);
        char said = 'n';
        (void)!::read(channel[0], &said, 1);
        ::close(channel[0]);
        holding_ = said == 'y';
    }
    ~Holder() { kill(); }

    pid_t pid() const { return pid_; }
    bool holding() const { return holding_; }
    // Ends it at once, as a crash or kill -9 would: nothing of its own runs.
    void kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool holding_ = false;
};

std::string unusedInterfaceName(const TempDir& folder)
{
    return "test-" + folder.path().filename().string();
}

// Expects name to be refused, naming the child that holds it.
void expectHeldBy(const std::string& name, const Holder& child)
{
    ASSERT_TRUE(child.holding());
    const auto refused = lockRefusal(name);
    ASSERT_TRUE(refused);
    EXPECT_EQ(std::string(refused->what()),
              name + " is in use by zenvar-flash line (process " + std::to_string(child.pid()) + ")");
}

TEST(InterfaceLockBetweenProcesses, AChildHoldsItUntilItIsKilledAndAnyUserTakesItThen)
{
    constexpr uid_t kRoot = 0, kNobody = 65534;
    for (const auto& [first, next] : {std::pair{kRoot, kNobody}, std::pair{kNobody, kRoot}}) {
        SCOPED_TRACE("held by user " + std::to_string(first) + ", then by user " + std::to_string(next));
        TempDir folder;
        const std::string name = unusedInterfaceName(folder);
        Holder holder(name, first);
        expectHeldBy(name, holder);
        // Killed, it leaves its lock file behind, which the next user's program takes
        // and writes its own name into.
        holder.kill();
        Holder taker(name, next);
        expectHeldBy(name, taker);
        taker.kill();
        EXPECT_FALSE(lockRefusal(name));
    }
}

TEST(InterfaceLockBetweenProcesses, AnotherNetworkNamespaceHasInterfacesOfItsOwn)
{
    TempDir folder;
    const std::string name = unusedInterfaceName(folder);
    const InterfaceLock held(name, "zenvar-flash line");
    EXPECT_EQ(runWithoutNetwork([&]() -> std::string {
                  try {
                      InterfaceLock there(name, "zenvar-flash line");
                      return "taken";
                  } catch (const std::exception& error) {
                      return error.what();
                  }
              }),
              "taken");
}

}  // namespace
