// The lock of a network interface in one process: while one lock of an interface
// lives, another is refused with the holder's name and process, from any thread;
// once it is gone the interface can be taken again. Other processes and users are
// InterfaceLockPosixTest's and the Windows suite's.

#include "net/InterfaceLock.h"
#include "support/InterfaceLockRefusal.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

namespace {

using net::InterfaceInUse;
using net::InterfaceLock;

// A name no other test, and no line on this computer, takes.
std::string unusedInterfaceName(const TempDir& folder, const std::string& suffix)
{
    return "test-" + folder.path().filename().string() + suffix;
}

TEST(InterfaceLock, AHeldInterfaceIsRefusedWithItsHolderUntilItIsLetGo)
{
    TempDir folder;
    const std::string name = unusedInterfaceName(folder, " 1");
    const std::string other = unusedInterfaceName(folder, "_1");
    {
        std::optional<InterfaceLock> held;
        held.emplace(name, "zenvar-flash line");
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto refused = lockRefusal(name);
            ASSERT_TRUE(refused) << "taken twice, attempt " << attempt;
            EXPECT_EQ(refused->interfaceName(), name);
            EXPECT_EQ(refused->holder().program, "zenvar-flash line");
            EXPECT_NE(refused->holder().processId, 0u);
            EXPECT_EQ(std::string(refused->what()), name + " is in use by zenvar-flash line (process " +
                                                        std::to_string(refused->holder().processId) + ")");
        }
        // Another interface, whose name differs only where a lock's name escapes it.
        EXPECT_FALSE(lockRefusal(other));
        // Moved, the lock is still held.
        InterfaceLock moved = std::move(*held);
        held.reset();
        EXPECT_TRUE(lockRefusal(name));
    }
    EXPECT_FALSE(lockRefusal(name));
    EXPECT_FALSE(lockRefusal(name)) << "a lock let go once is let go for good";
}

TEST(InterfaceLock, AnotherThreadOfTheHolderIsRefusedToo)
{
    TempDir folder;
    const std::string name = unusedInterfaceName(folder, "");
    const InterfaceLock held(name, "zenvar-station");
    std::optional<InterfaceInUse> refused;
    std::thread([&] { refused = lockRefusal(name); }).join();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->holder().program, "zenvar-station");
}

TEST(InterfaceLock, NamesStandInObjectNamesWithoutClashing)
{
    EXPECT_EQ(net::lockNameOf("wlan1"), "wlan1");
    EXPECT_EQ(net::lockNameOf("Wi-Fi 2"), "Wi-Fi%202");
    EXPECT_EQ(net::lockNameOf("a/b\\c%"), "a%2Fb%5Cc%25");
    EXPECT_NE(net::lockNameOf("a b"), net::lockNameOf("a%20b"));
    EXPECT_EQ(net::lockNameOf("Prüfung"), "Pr%C3%BCfung");
}

TEST(InterfaceLock, TheHolderIsToldByWhatItLeaves)
{
    const net::InterfaceHolder holder{"zenvar-flash update", 4321};
    const net::InterfaceHolder read = net::holderFromText(net::holderText(holder));
    EXPECT_EQ(read.program, "zenvar-flash update");
    EXPECT_EQ(read.processId, 4321u);
    // Half written, or nothing yet: not known.
    EXPECT_EQ(net::holderFromText("").program, "");
    EXPECT_EQ(net::holderFromText("zenvar-station").program, "");
    EXPECT_EQ(std::string(InterfaceInUse("pc1", {}).what()), "pc1 is in use by another program");
}

}  // namespace
