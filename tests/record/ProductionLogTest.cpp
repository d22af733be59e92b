// The production log: rows that a CSV reader reads back as written, a header only
// in a new file, whole rows from several writers at once, and what a full disk does.

#include "record/ProductionLog.h"
#include "support/CsvReader.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using record::ProductionLog;
using record::UnitRow;

// Fills every column with a fixed value except interface and message, so the tests tell rows apart
// by columns 1 and 7. The comma in the image path means that even a row with a plain message needs
// a quoted field to read back whole.
UnitRow unit(const std::string& interface, const std::string& message)
{
    UnitRow row;
    // The 4005 milliseconds carry over into seconds, and the remaining 5 need padding: the row
    // must read 09:00:04.005.
    row.time = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + std::chrono::hours{9} +
               std::chrono::milliseconds{4005};
    row.interface = interface;
    row.hardwareAddress = "02:00:00:00:01:0a";
    row.state = "firmware";
    row.version = "10.00.FE";
    row.outcome = "failed";
    row.exitStatus = 6;
    row.message = message;
    // Written with three decimals, rounded and not cut: 12.3456 reads back as 12.346.
    row.seconds = 12.3456;
    row.imagePath = "/srv/fw/Prüfung, final.ZNVF";
    row.imageSha256 = std::string(64, 'a');
    row.recordPath = "/home/x/.local/state/zenvar-loader/r.txt";
    return row;
}

// The column order is part of what is checked: the tests below index rows by it, 1 for the
// interface and 7 for the message.
const std::vector<std::string> kHeader{"time",    "interface", "hardwareAddress", "state",       "version", "outcome",
                                       "exitStatus", "message", "seconds",       "image", "imageSha256", "record"};

TEST(ProductionLog, RowsReadBackAsWrittenUnderOneHeader)
{
    TempDir dir;
    const fs::path path = dir.file("line.csv");
    {
        ProductionLog log(path);
        // append returns nothing on success and the reason as text on failure; it does not throw
        // for a refused write.
        EXPECT_EQ(log.append(unit("wlan1", "Checksum error.")), std::nullopt);
        EXPECT_EQ(log.append(unit("Wi-Fi 2", "He said \"no\",\r\nthen left")), std::nullopt);
    }
    {
        ProductionLog again(path);  // a second day's line on the same file: no second header
        EXPECT_EQ(again.append(unit("wlan3", "")), std::nullopt);
    }
    const CsvRows rows = readCsvFile(path);
    // One header and three rows. The CR LF inside the second message must stay within its quoted
    // field, or the count would be higher.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], kHeader);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2026-12-15T09:00:04.005Z", "wlan1", "02:00:00:00:01:0a", "firmware",
                                                 "10.00.FE", "failed", "6", "Checksum error.", "12.346",
                                                 "/srv/fw/Prüfung, final.ZNVF", std::string(64, 'a'),
                                                 "/home/x/.local/state/zenvar-loader/r.txt"}));
    EXPECT_EQ(rows[2][1], "Wi-Fi 2");
    EXPECT_EQ(rows[2][7], "He said \"no\",\r\nthen left");
    EXPECT_EQ(rows[3][1], "wlan3");
    EXPECT_EQ(rows[3][7], "");
}

// The file does not exist when the children start, so they compete for the header as well as for
// the rows: 1 + 4 * 200 = 801 rows must come back, with the header first and only once.
TEST(ProductionLog, WritersInSeveralProcessesNeverInterleaveRows)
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
        // The child leaves through _exit, which runs no destructors: the parent's TempDir is not
        // torn down from here, and a row counts only if append itself got it to the file.
        if (child == 0) {
            ProductionLog log(path);
            bool good = true;
            // append stands before "&& good", so a failed row does not keep the later ones from
            // being tried.
            for (int row = 0; row < kRowsEach; ++row)
                good = !log.append(unit("pc" + std::to_string(writer), longMessage + std::to_string(row))) && good;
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
    EXPECT_EQ(rows[0], kHeader);
    // Rows of different writers may alternate in any order, but each writer's own must keep
    // theirs, so the next expected number is held per writer.
    std::vector<int> nextRow(kWriters, 0);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), kHeader.size()) << "row " << i;
        // The interface "pc3" gives writer 3.
        const int writer = std::stoi(rows[i][1].substr(2));
        EXPECT_EQ(rows[i][7], longMessage + std::to_string(nextRow[writer]++)) << "row " << i;
    }
}

TEST(ProductionLog, AWriterWaitsWhileAnotherHoldsTheFile)
{
    TempDir dir;
    const fs::path path = dir.file("line.csv");
    // Created empty and locked before the fork, so the child cannot get in first and the size
    // stays 0 for as long as it waits.
    const int held = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The child inherits a copy of held, and an flock lock lasts until it is released or the last
    // copy is closed. The explicit LOCK_UN below is therefore needed: closing only the parent's
    // copy would leave the child waiting for a lock it holds open itself.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(ProductionLog(path).append(unit("wlan1", "")) ? 1 : 0);
    // A writer that ignored the lock would have written by now; one that waits has not.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(fs::file_size(path), 0u);
    ::flock(held, LOCK_UN);
    ::close(held);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The header and the one row: a file that exists but is empty still gets its header.
    EXPECT_EQ(readCsvFile(path).size(), 2u);
}

TEST(ProductionLog, AWriterHoldsTheFileOnlyWhileItWritesARow)
{
    // Another line that names the file must never wait for more than a row.
    TempDir dir;
    const fs::path path = dir.file("line.csv");
    ProductionLog log(path);
    ASSERT_EQ(log.append(unit("wlan1", "")), std::nullopt);
    // A second open has a lock of its own, so it conflicts with the log's even within one process.
    // The log is still alive here, so the lock must have been released by append and not by the
    // destructor. LOCK_NB turns a held lock into a failure instead of a hang.
    const int other = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(other, 0);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "still held after its row";
    ::close(other);
}

// Opening fails by exception from the constructor, whereas a failed row is a returned reason. The
// missing folder is not created.
TEST(ProductionLog, AFileThatCannotBeOpenedIsRefusedWithPathAndReason)
{
    TempDir dir;
    try {
        ProductionLog log(dir.file("no-such-folder") / "line.csv");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("no-such-folder/line.csv: No such file or directory"));
    }
}

TEST(ProductionLog, AFullDiskIsReportedAndTheLogGoesOn)
{
    // The Linux device /dev/full opens normally and refuses every write with ENOSPC, so the
    // constructor succeeds and only append fails. The second call shows that the same object still
    // tries and reports again.
    ProductionLog log("/dev/full");
    EXPECT_EQ(log.append(unit("wlan1", "")), "No space left on device");
    EXPECT_EQ(log.append(unit("wlan1", "")), "No space left on device");
}

TEST(ProductionLog, ARowCutShortByASizeLimitIsTakenBack)
{
    // In a file with rows, and in a new one, where the header is what is cut short.
    for (const int rowsBefore : {1, 0}) {
        SCOPED_TRACE(std::to_string(rowsBefore) + " rows before");
        TempDir dir;
        const fs::path path = dir.file("line.csv");
        // The empty file is created in advance because fs::file_size throws for a missing one;
        // before is then 0.
        if (rowsBefore > 0)
            ASSERT_EQ(ProductionLog(path).append(unit("wlan1", "first")), std::nullopt);
        else
            std::ofstream{path};
        const auto before = fs::file_size(path);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Room for a few bytes more only: the next row is written in part, then refused.
            std::signal(SIGXFSZ, SIG_IGN);
            // The limit is set in the child alone, so the parent can still append afterwards. With
            // before at 0 the file may reach 20 bytes, less than the header needs. Ignoring
            // SIGXFSZ makes the write fail with EFBIG instead of killing the child.
            const rlimit limit{rlim_t(before + 20), rlim_t(before + 20)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::_exit(ProductionLog(path).append(unit("wlan1", "second")) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // Reversed from the other tests: the child exits with 0 when append did return a reason.
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the refusal was not reported";
        // The part that fitted must be gone again, or the next row would continue a broken line.
        EXPECT_EQ(fs::file_size(path), before);
        // The next row, with room again, comes under one whole header.
        ASSERT_EQ(ProductionLog(path).append(unit("wlan1", "third")), std::nullopt);
        const CsvRows rows = readCsvFile(path);
        // The header, the rows before and the third: 3 in the first case, 2 in the second, where
        // the emptied file gets its header anew.
        ASSERT_EQ(rows.size(), std::size_t(rowsBefore + 2));
        EXPECT_EQ(rows[0], kHeader);
        EXPECT_EQ(rows.back()[7], "third");
    }
}

}  // namespace
