#include "record/OperationRecord.h"
#include "record/RecordFolder.h"
#include "record/Sha256.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using record::OperationRecord;
using ::testing::HasSubstr;

record::RecordHeader header(const std::string& operation, const std::string& target = "127.0.0.1",
                            const std::string& interface = "", const std::string& imagePath = "")
{
    record::RecordHeader header;
    header.program = "zenvar-flash";
    header.operation = operation;
    header.target = target;
    header.interface = interface;
    header.imagePath = imagePath;
    return header;
}

record::RecordOutcome outcome(const std::string& word, const std::string& box = "", const std::string& message = "",
                              int exitStatus = -1)
{
    record::RecordOutcome outcome;
    outcome.outcome = word;
    outcome.box = box;
    outcome.message = message;
    outcome.exitStatus = exitStatus;
    return outcome;
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}


TEST(OperationRecord, HoldsHeaderLinesAndOutcomeAndIsListed)
{
    TempDir dir;
    const fs::path image = dir.file("FIRMWARE.ZNVF");
    writeFile(image, {'a', 'b', 'c'});
    std::vector<std::string> warnings;
    fs::path path;
    {
        OperationRecord record(dir.path() / "records", header("update", "127.0.0.1", "wlan1", image.string()),
                               [&](const std::string& text) { warnings.push_back(text); });
        ASSERT_TRUE(record.good());
        path = record.path();
        record.note("> 127.0.0.1:11880 1 .");
        record.finish(outcome("transfer-failed", "Checksum error.", "Socket Error # 111\r\nRefused.", 6));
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

TEST(OperationRecord, KeepsTheNewestHundredAndLeavesOtherFilesAlone)
{
    TempDir dir;
    for (int n = 0; n < 120; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "20200101T0000%02d.%03dZ-version.txt", n / 60, n % 60);
        writeFile(dir.file(name), {'x'});
    }
    writeFile(dir.file("notes.txt"), {'x'});
    std::vector<std::string> warnings;
    {
        OperationRecord record(dir.path(), header("version"), [&](const std::string& text) { warnings.push_back(text); });
        record.finish(outcome("completed"));
    }

    const auto listed = record::listRecords(dir.path());
    ASSERT_EQ(listed.size(), record::kKeptRecords);
    EXPECT_EQ(listed.front().path.filename(), "20200101T000000.021Z-version.txt");  // the oldest 21 are gone
    EXPECT_EQ(listed.back().outcome, "completed");                                 // the new one is kept
    EXPECT_TRUE(fs::exists(dir.file("notes.txt")));
    EXPECT_TRUE(warnings.empty());
}

TEST(OperationRecord, TwoRecordsOfOneMomentGetTwoFiles)
{
    TempDir dir;
    OperationRecord first(dir.path(), header("update"), {});
    OperationRecord second(dir.path(), header("update"), {});
    ASSERT_TRUE(first.good() && second.good());
    EXPECT_NE(first.path(), second.path());
}

// A folder that cannot hold records: the record warns once and swallows its lines.
// (A folder that exists but refuses files is tried end to end, on a read-only mount.)
TEST(OperationRecord, AnUnusableFolderWarnsOnceAndNeverThrows)
{
    TempDir dir;
    writeFile(dir.file("plain-file"), {'x'});
    for (const fs::path& folder : {dir.path() / "plain-file" / "records", fs::path()}) {
        std::vector<std::string> warnings;
        OperationRecord record(folder, header("update"), [&](const std::string& text) { warnings.push_back(text); });
        record.note("> 127.0.0.1:11880 1 .");
        record.finish(outcome("completed"));
        EXPECT_FALSE(record.good());
        EXPECT_TRUE(record.path().empty());
        ASSERT_EQ(warnings.size(), 1u) << folder;
        EXPECT_THAT(warnings[0], ::testing::StartsWith("cannot keep a record of this operation: "));
    }
}

// Each line reaches the system as it is written: a process killed a moment later
// leaves all of them.
TEST(OperationRecord, AKilledProcessLeavesEveryLineWritten)
{
    TempDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OperationRecord record(dir.path(), header("update"), {});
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
    for (const FolderCase& c : cases) {
        c.stateHome ? setenv("XDG_STATE_HOME", c.stateHome, 1) : unsetenv("XDG_STATE_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(record::defaultRecordFolder(), fs::path(c.expected)) << (c.stateHome ? c.stateHome : "(unset)");
    }
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", savedHome.c_str(), 1);
}

TEST(Sha256, MatchesTheStandardsExamples)
{
    const std::string empty, abc = "abc";
    EXPECT_EQ(record::sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(record::sha256Hex({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
