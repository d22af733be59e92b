// The record on Linux: its text to the byte, the state folder the environment names,
// and what a killed or limited process leaves.

#include "RecordTestSupport.h"
#include "record/OperationRecorder.h"
#include "record/RecordFolder.h"
#include "support/ScriptedLink.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using record::OperationRecord;
using ::testing::HasSubstr;

TEST(OperationRecord, HoldsHeaderLinesAndOutcomeAndIsListed)
{
    TempDir dir;
    const fs::path image = dir.file("FIRMWARE.ZNVF");
    writeFile(image, {'a', 'b', 'c'});
    std::vector<std::string> warnings;
    fs::path path;
    {
        OperationRecord record(dir.path() / "records", recordHeader("update", "127.0.0.1", "wlan1", image.string()),
                               [&](const std::string& text) { warnings.push_back(text); });
        ASSERT_TRUE(record.good());
        path = record.path();
        record.note("> 127.0.0.1:11880 1 .");
        record.finish(recordOutcome("transfer-failed", "Checksum error.", "Socket Error # 111\r\nRefused.", 6));
    }
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(path.parent_path(), dir.path() / "records");
    EXPECT_THAT(path.filename().string(), ::testing::MatchesRegex("[0-9]{8}T[0-9]{6}\\.[0-9]{3}Z-update-wlan1\\.txt"));

    const std::string text = readText(path);
    EXPECT_THAT(text, HasSubstr("\nprogram: zenvar-flash "));
    EXPECT_THAT(text, HasSubstr("\nsystem: Linux "));
    EXPECT_THAT(text, HasSubstr("\noperation: update\ntarget: 127.0.0.1 via wlan1\n"));
    EXPECT_THAT(text, HasSubstr("\nimage: " + image.string() + "\nimage size: 3 bytes\n"
                                "image sha256: ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"));
    EXPECT_THAT(text, ::testing::ContainsRegex("\n[0-9]+\\.[0-9]{6} > 127\\.0\\.0\\.1:11880 1 \\.\n"));
    EXPECT_THAT(text, HasSubstr("\noutcome: transfer-failed\nbox: Checksum error.\n"
                                "message: Socket Error # 111\n  Refused.\nexit status: 6\n"));

    const auto listed = record::listRecords(dir.path() / "records");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].operation, "update");
    EXPECT_EQ(listed[0].target, "127.0.0.1 via wlan1");
    EXPECT_EQ(listed[0].outcome, "transfer-failed");
    EXPECT_EQ(listed[0].path, path);
    EXPECT_THAT(listed[0].started, ::testing::MatchesRegex("20[0-9][0-9]-[0-9-]+ [0-9:.]+ UTC"));
}

// Each line reaches the system as it is written: a process killed a moment later
// leaves all of them.
TEST(OperationRecord, AKilledProcessLeavesEveryLineWritten)
{
    TempDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OperationRecord record(dir.path(), recordHeader("update"), {});
        for (int block = 1; block <= 50; ++block)
            record.note("> 127.0.0.1:11880 1033 block " + std::to_string(block));
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto listed = record::listRecords(dir.path());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].outcome, "unfinished");
    EXPECT_THAT(readText(listed[0].path), ::testing::EndsWith(" > 127.0.0.1:11880 1033 block 50\n"));
}

// A version query's record as zenvar-flash keeps it, then as the window does; the
// number of warnings zenvar-flash heard.
int recordVersionQueries(const fs::path& folder)
{
    int warnings = 0;
    {
        OperationRecord record(folder, recordHeader("version"), [&](const std::string&) { ++warnings; });
        for (int line = 0; line < 20; ++line)
            record.note("> 127.0.0.1:11880 3 I1.");
        record.finish(recordOutcome("version", "", "", 0));
    }
    ScriptedLink link;
    record::OperationRecorder recorder(link, "zenvar-loader", folder);
    recorder.start(recordHeader("version"));
    recorder.link().SetHost("127.0.0.1");
    recorder.link().Open();
    for (int line = 0; line < 20; ++line)
        recorder.link().Write("I1.", 3);
    recorder.finish(recordOutcome("version", "10.00.FE"));
    return warnings;
}

// recordVersionQueries in a child process whose files may reach limit bytes, as a
// shell's "trap '' XFSZ; ulimit -f" makes it: a write beyond fails with EFBIG. Its wait
// status. (The test's own process starts no record thread: a fork must find it alone.)
int recordVersionQueriesInChild(const fs::path& folder, rlim_t limit)
{
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limits{limit, limit};
        setrlimit(RLIMIT_FSIZE, &limits);
        _exit(recordVersionQueries(folder));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// A record the system refuses to hold (a file-size limit, as a quota or a full disk
// would) at its first line, on the way or at its outcome: the program goes on to its
// end, and zenvar-flash hears one warning.
TEST(OperationRecord, ARecordThatCannotBeWrittenNeverEndsTheProgram)
{
    TempDir dir;
    const int unlimited = recordVersionQueriesInChild(dir.file("unlimited"), RLIM_INFINITY);
    ASSERT_TRUE(WIFEXITED(unlimited) && WEXITSTATUS(unlimited) == 0) << unlimited;
    std::uintmax_t whole = UINTMAX_MAX;  // the shorter record, so that the limit cuts both
    for (const record::RecordSummary& kept : record::listRecords(dir.file("unlimited")))
        whole = std::min(whole, fs::file_size(kept.path));
    struct Case {
        const char* name;
        rlim_t limit;  // bytes a file may reach
    };
    const Case cases[] = {{"not a line", 0}, {"the header only", 300}, {"all but the outcome", rlim_t(whole) - 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = recordVersionQueriesInChild(dir.file(c.name), c.limit);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    }
}

struct FolderCase {
    const char* stateHome;  // null: unset
    const char* home;
    const char* expected;
};

TEST(RecordFolder, FollowsTheStateHomeOrTheHomeFolder)
{
    const FolderCase cases[] = {
        {"/state", "/home/tech", "/state/zenvar-loader"},
        {nullptr, "/home/tech", "/home/tech/.local/state/zenvar-loader"},
        {"", "/home/tech", "/home/tech/.local/state/zenvar-loader"},
        {"relative/state", "/home/tech", "/home/tech/.local/state/zenvar-loader"},
        {nullptr, nullptr, ""},
    };
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::string savedState = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    for (const FolderCase& c : cases) {
        c.stateHome ? setenv("XDG_STATE_HOME", c.stateHome, 1) : unsetenv("XDG_STATE_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(record::defaultRecordFolder(), fs::path(c.expected)) << (c.stateHome ? c.stateHome : "(unset)");
    }
    setenv("XDG_STATE_HOME", savedState.c_str(), 1);
    setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
