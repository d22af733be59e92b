// The record of one operation and the folder of records, on every system.

#include "RecordTestSupport.h"
#include "record/RecordFolder.h"
#include "record/RecordSystem.h"
#include "record/Sha256.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>

namespace {

namespace fs = std::filesystem;
using record::OperationRecord;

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
        OperationRecord record(dir.path(), recordHeader("version"),
                               [&](const std::string& text) { warnings.push_back(text); });
        record.finish(recordOutcome("completed"));
    }

    const auto listed = record::listRecords(dir.path());
    ASSERT_EQ(listed.size(), record::kKeptRecords);
    EXPECT_EQ(listed.front().path.filename(), "20200101T000000.021Z-version.txt");  // the oldest 21 are gone
    EXPECT_EQ(listed.back().outcome, "completed");                                 // the new one is kept
    EXPECT_TRUE(fs::exists(dir.file("notes.txt")));
    EXPECT_TRUE(warnings.empty());
}

// A long update goes on while many quick operations start (in another process, or
// other targets of a station): its record is the oldest, yet it stays, and the
// oldest finished ones go in its place.
TEST(OperationRecord, ARecordBeingWrittenIsNeverPruned)
{
    TempDir dir;
    OperationRecord running(dir.path(), recordHeader("update"), {});
    ASSERT_TRUE(running.good());
    for (int n = 0; n < 120; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "20991231T2359%02d.%03dZ-version.txt", n / 60, n % 60);
        writeFile(dir.file(name), {'x'});
    }
    {
        OperationRecord quick(dir.path(), recordHeader("version"), {});
        quick.finish(recordOutcome("version"));
    }
    ASSERT_TRUE(fs::exists(running.path()));
    running.note("> 127.0.0.1:11880 1033 block 122");
    running.finish(recordOutcome("completed"));

    const auto listed = record::listRecords(dir.path());
    EXPECT_EQ(listed.size(), record::kKeptRecords);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.front().path, running.path());
    EXPECT_EQ(listed.front().outcome, "completed");
    EXPECT_FALSE(fs::exists(dir.file("20991231T235900.021Z-version.txt")));  // the 22 oldest finished ones are gone
    EXPECT_TRUE(fs::exists(dir.file("20991231T235900.022Z-version.txt")));
}

// Records started in one burst, as a station's targets start, share their moment:
// each gets a file of its own and no record overwrites another.
TEST(OperationRecord, RecordsOfOneMomentGetAFileEach)
{
    TempDir dir;
    std::vector<std::unique_ptr<OperationRecord>> records;
    for (int n = 0; n < 20; ++n)
        records.push_back(std::make_unique<OperationRecord>(dir.path(), recordHeader("update"), nullptr));
    std::set<fs::path> paths;
    for (std::size_t n = 0; n < records.size(); ++n) {
        ASSERT_TRUE(records[n]->good()) << n;
        paths.insert(records[n]->path());
        records[n]->finish(recordOutcome("record-" + std::to_string(n)));
    }
    EXPECT_EQ(paths.size(), records.size());
    for (std::size_t n = 0; n < records.size(); ++n) {
        const std::string text = readText(records[n]->path());
        EXPECT_EQ(text.find("zenvar-loader operation record\n"), 0u) << n;
        EXPECT_EQ(text.rfind("zenvar-loader operation record\n"), 0u) << n;
        EXPECT_TRUE(text.ends_with("\noutcome: record-" + std::to_string(n) + "\n")) << text;
    }
}

// The system's own exclusive creation: a second file of the same name is refused and
// the first one keeps what it holds.
TEST(RecordSystem, ANewRecordFileNeverReplacesAnother)
{
    TempDir dir;
    const fs::path path = dir.file("20261215T193402.123Z-update.txt");
    const int first = record::createRecordFile(path);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(record::writeAll(first, "first\n"));
    errno = 0;
    EXPECT_EQ(record::createRecordFile(path), -1);
    EXPECT_EQ(errno, EEXIST);
    record::closeFile(first);
    EXPECT_EQ(readText(path), "first\n");
}

// A folder that cannot hold records: the record warns once and swallows its lines.
// (A folder that exists but refuses files is tried end to end, on a read-only mount.)
TEST(OperationRecord, AnUnusableFolderWarnsOnceAndNeverThrows)
{
    TempDir dir;
    writeFile(dir.file("plain-file"), {'x'});
    for (const fs::path& folder : {dir.path() / "plain-file" / "records", fs::path()}) {
        std::vector<std::string> warnings;
        OperationRecord record(folder, recordHeader("update"), [&](const std::string& text) { warnings.push_back(text); });
        record.note("> 127.0.0.1:11880 1 .");
        record.finish(recordOutcome("completed"));
        EXPECT_FALSE(record.good());
        EXPECT_TRUE(record.path().empty());
        ASSERT_EQ(warnings.size(), 1u) << folder;
        EXPECT_TRUE(warnings[0].starts_with("cannot keep a record of this operation: ")) << warnings[0];
    }
}

// The digest covers the whole image file, however long: a million "a" as the
// standard's example has them, far beyond the 65,536 bytes of an image.
TEST(OperationRecord, TheImagesDigestCoversTheWholeFile)
{
    TempDir dir;
    const fs::path image = dir.file("LONG.ZNVF");
    writeFile(image, std::vector<std::uint8_t>(1'000'000, 'a'));
    fs::path path;
    {
        OperationRecord record(dir.path(), recordHeader("update", "127.0.0.1", "", image.string()), nullptr);
        path = record.path();
    }
    const std::string text = readText(path);
    EXPECT_NE(text.find("\nimage size: 1000000 bytes\n"
                        "image sha256: cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0\n"),
              std::string::npos)
        << text;
}

// Every test keeps its records in a fresh folder of its own under the system's
// temporary folder, never in the state folder of whoever runs the tests.
TEST(RecordFolder, TestsKeepTheirRecordsInATemporaryFolder)
{
    const fs::path folder = record::defaultRecordFolder();
    fs::path temporary = fs::temp_directory_path();
    if (!temporary.has_filename())
        temporary = temporary.parent_path();  // Windows ends it with a separator
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::mismatch(temporary.begin(), temporary.end(), folder.begin(), folder.end()).first ==
                temporary.end())
        << folder;
    EXPECT_FALSE(fs::exists(folder)) << folder;
}

TEST(Sha256, MatchesTheStandardsExamples)
{
    const std::string abc = "abc";
    EXPECT_EQ(record::sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(record::sha256Hex({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
