// The production log on Linux: whole rows from several processes at once, the lock
// held for a row only, a row on the disk before append returns (each sync counted
// as the system is asked for it), what a full disk does, and the files of the
// system that are no log.

#include "RecordTestSupport.h"
#include "support/LogRows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using record::ProductionLog;

// What each sync found in its file, and whether another writer could have taken the file then.
struct Sync {
    std::string contents;
    bool lockHeld = false;
};
std::mutex syncsMutex;
std::vector<Sync> syncs;

Sync syncOf(int descriptor)
{
    Sync sync;
    char buffer[4096];
    for (ssize_t got; (got = ::pread(descriptor, buffer, sizeof buffer, off_t(sync.contents.size()))) > 0;)
        sync.contents.append(buffer, std::size_t(got));
    // A second open file's try for the lock fails while the writer holds it.
    const int other = ::open(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), O_RDONLY | O_CLOEXEC);
    sync.lockHeld = other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) != 0;
    if (other >= 0)
        ::close(other);
    return sync;
}

std::vector<Sync> takeSyncs()
{
    const std::lock_guard lock(syncsMutex);
    return std::exchange(syncs, {});
}

}  // namespace

// Every fdatasync of this program comes here first: the log's are counted, then done.
extern "C" int fdatasync(int descriptor)
{
    Sync sync = syncOf(descriptor);
    {
        const std::lock_guard lock(syncsMutex);
        syncs.push_back(std::move(sync));
    }
    return int(::syscall(SYS_fdatasync, descriptor));
}

namespace {

TEST(ProductionLogOnLinux, EachRowIsOnTheDiskUnderTheLockBeforeAppendReturns)
{
    TempDir dir;
    const fs::path path = dir.file("line.csv");
    ProductionLog log(path, dir.path());
    takeSyncs();
    std::string expected = ProductionLog::headerLine();
    for (const std::string message : {"first", "second", "third"}) {
        SCOPED_TRACE(message);
        ASSERT_EQ(said(log.append(unitRow("pc1", message))), "logged");
        expected += ProductionLog::rowLine(unitRow("pc1", message));
        const std::vector<Sync> done = takeSyncs();
        ASSERT_EQ(done.size(), 1u) << "syncs for one row";
        EXPECT_EQ(done[0].contents, expected) << "the sync came before the row was written whole";
        EXPECT_TRUE(done[0].lockHeld) << "synced after the lock was let go";
    }
}

TEST(ProductionLogOnLinux, WritersInSeveralProcessesNeverInterleaveRows)
{
    TempDir dir;
    const fs::path path = dir.file("line.csv");
    constexpr int kWriters = 4, kRowsEach = 200;
    // Long rows, so that a row written in pieces would show.
    const std::string longMessage(3000, 'm');
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ProductionLog log(path, dir.path());
            bool good = true;
            for (int row = 0; row < kRowsEach; ++row)
                good = said(log.append(unitRow("pc" + std::to_string(writer), longMessage + std::to_string(row)))) ==
                           "logged" &&
                       good;
            ::_exit(good ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const CsvRows rows = readCsvFile(path);
    ASSERT_EQ(rows.size(), std::size_t(1 + kWriters * kRowsEach));
    EXPECT_EQ(rows[0], kLogHeader);
    std::vector<int> nextRow(kWriters, 0);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), kLogHeader.size()) << "row " << i;
        const int writer = std::stoi(rows[i][1].substr(2));
        EXPECT_EQ(rows[i][7], longMessage + std::to_string(nextRow[writer]++)) << "row " << i;
    }
}

TEST(ProductionLogOnLinux, AWriterWaitsWhileAnotherHoldsTheFile)
{
    TempDir dir;
    const fs::path path = dir.file("line.csv");
    const int held = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(said(ProductionLog(path, dir.path()).append(unitRow("wlan1", ""))) == "logged" ? 0 : 1);
    // A writer that ignored the lock would have written by now; one that waits has not.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(fs::file_size(path), 0u);
    ::flock(held, LOCK_UN);
    ::close(held);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readCsvFile(path).size(), 2u);
}

TEST(ProductionLogOnLinux, AWriterHoldsTheFileOnlyWhileItWritesARow)
{
    // Another line that names the file must never wait for more than a row.
    TempDir dir;
    const fs::path path = dir.file("line.csv");
    ProductionLog log(path, dir.path());
    ASSERT_EQ(said(log.append(unitRow("wlan1", ""))), "logged");
    const int other = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(other, 0);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "still held after its row";
    ::close(other);
}

TEST(ProductionLogOnLinux, AFileThatCannotBeOpenedIsRefusedWithPathAndReason)
{
    TempDir dir;
    try {
        ProductionLog log(dir.file("no-such-folder") / "line.csv", dir.path());
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("no-such-folder/line.csv: No such file or directory"));
    }
}

TEST(ProductionLogOnLinux, TheSystemsOwnFilesAreNoLog)
{
    for (const char* path : {"/proc/version", "/dev/full", "/dev/null"}) {
        SCOPED_TRACE(path);
        try {
            ProductionLog log(path);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), std::string(path) + ": not a regular file");
        }
    }
}

TEST(ProductionLogOnLinux, AFullDiskIsReportedAndTheLogGoesOnOnceThereIsRoomAgain)
{
    TempDir dir;
    const fs::path disk = dir.file("disk");
    fs::create_directory(disk);
    // A small disk of its own, in a mount namespace that ends with the child.
    const std::string told = runIsolated(CLONE_NEWNS, [&]() -> std::string {
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
            return "<mount failed: " + std::string(std::strerror(errno)) + ">";
        const fs::path path = disk / "line.csv";
        ProductionLog log(path, disk);
        std::string heard = said(log.append(unitRow("pc1", "first"))) + "\n";
        {
            std::ofstream filler(disk / "filler", std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), block.size()))
                filler.flush();
        }
        const auto before = fs::file_size(path);
        heard += said(log.append(unitRow("pc1", std::string(5000, 'm')))) + "\n";
        heard += said(log.append(unitRow("pc1", std::string(5000, 'm')))) + "\n";
        heard += "size " + std::string(fs::file_size(path) == before ? "kept" : "changed") + "\n";
        fs::remove(disk / "filler");
        heard += said(log.append(unitRow("pc1", "after"))) + "\n";
        heard += std::to_string(readCsvFile(path).size()) + " rows\n";
        return heard;
    });
    EXPECT_EQ(told, "logged\n"
                    "not logged: No space left on device\n"
                    "not logged: No space left on device\n"
                    "size kept\n"
                    "logged\n"
                    "3 rows\n");
}

TEST(ProductionLogOnLinux, ARowCutShortByASizeLimitIsTakenBack)
{
    // In a file with rows, and in a new one, where the header is what is cut short.
    for (const int rowsBefore : {1, 0}) {
        SCOPED_TRACE(std::to_string(rowsBefore) + " rows before");
        TempDir dir;
        const fs::path path = dir.file("line.csv");
        if (rowsBefore > 0)
            ASSERT_EQ(said(ProductionLog(path, dir.path()).append(unitRow("wlan1", "first"))), "logged");
        else
            std::ofstream{path};
        const auto before = fs::file_size(path);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Room for a few bytes more only: the next row is written in part, then refused.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(before + 20), rlim_t(before + 20)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::_exit(said(ProductionLog(path, dir.path()).append(unitRow("wlan1", "second"))) ==
                            "not logged: File too large"
                        ? 0
                        : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the refusal was not reported";
        EXPECT_EQ(fs::file_size(path), before);
        // The next row, with room again, comes under one whole header.
        ASSERT_EQ(said(ProductionLog(path, dir.path()).append(unitRow("wlan1", "third"))), "logged");
        const CsvRows rows = readCsvFile(path);
        ASSERT_EQ(rows.size(), std::size_t(rowsBefore + 2));
        EXPECT_EQ(rows[0], kLogHeader);
        EXPECT_EQ(rows.back()[7], "third");
    }
}

}  // namespace
