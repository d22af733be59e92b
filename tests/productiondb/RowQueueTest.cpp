/*
 * Drives the queue that keeps rows on disk until the database has them: pushed rows come back
 * oldest first and stay until they are removed or set aside. Queues made with the same root and
 * connection share one folder, with a subfolder for each queue's own rows. When a queue ends, a
 * living one takes its rows over with adoptAbandoned, and releaseEmptyFolders clears what is left
 * once they are out. The tests look at the files as well as at the answers of the calls.
 */
#include "support/SampleRows.h"
#include "productiondb/ConnectionString.h"
#include "productiondb/RowFile.h"
#include "productiondb/RowQueue.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace productiondb;
namespace fs = std::filesystem;

// The password is a string that could not turn up in the files by chance, so a plain search for it
// is enough.
const std::string kConnection = "Driver={PostgreSQL Unicode};Server=db;UID=bench;PWD=Queue-secret-1";

std::vector<std::string> messagesOf(const std::vector<QueuedRow>& rows)
{
    std::vector<std::string> messages;
    for (const QueuedRow& row : rows)
        messages.push_back(row.entry ? row.entry->row.message : "<unreadable>");
    return messages;
}

// The path of a file goes in beside its content, so a password in a folder or file name would be
// found too.
std::string allFilesText(const fs::path& folder)
{
    std::string text;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            text += std::string(std::istreambuf_iterator<char>(in), {}) + "\n" + entry.path().string() + "\n";
        }
    }
    return text;
}

TEST(RowQueue, RowsComeBackInOrderWithEveryField)
{
    const TempDir root;
    RowQueue queue(root.path(), kConnection);
    std::vector<UnitEntry> entries;
    for (int unit = 0; unit < 12; ++unit) {
        entries.push_back(sampleEntry("bench-1", unit));
        ASSERT_EQ(queue.push(entries.back()), std::nullopt);
    }
    EXPECT_EQ(queue.waiting(), 12u);
    // Reading takes nothing out: the five rows still count as waiting until remove is called for
    // them.
    const std::vector<QueuedRow> first = queue.oldest(5);
    ASSERT_EQ(first.size(), 5u);
    for (std::size_t at = 0; at < first.size(); ++at) {
        ASSERT_TRUE(first[at].entry);
        EXPECT_EQ(rowFileText(*first[at].entry), rowFileText(entries[at]));
    }
    for (const QueuedRow& row : first)
        queue.remove(row);
    EXPECT_EQ(queue.waiting(), 7u);
    // Units 0 to 4 are gone, so unit 5 is now the oldest of the seven left.
    EXPECT_EQ(messagesOf(queue.oldest(100)).front(), entries[5].row.message);
    EXPECT_EQ(queue.oldest(100).size(), 7u);
}

TEST(RowQueue, TheFolderIsNamedByTheMaskedConnectionAndHoldsNoPassword)
{
    const TempDir root;
    RowQueue queue(root.path(), kConnection);
    ASSERT_EQ(queue.push(sampleEntry("bench-1", 1)), std::nullopt);
    EXPECT_EQ(queue.folder(), root.path() / "database-queues" / databaseKey(kConnection));
    const std::string text = allFilesText(root.path());
    EXPECT_NE(text.find(maskedConnectionString(kConnection)), std::string::npos) << text;
    EXPECT_EQ(text.find("Queue-secret-1"), std::string::npos) << text;
}

TEST(RowQueue, RowsOfASenderThatIsGoneAreTakenOverAndGoFirst)
{
    const TempDir root;
    // Held by pointer so that the test can end this queue while the other one lives.
    auto earlier = std::make_unique<RowQueue>(root.path(), kConnection);
    for (int unit = 0; unit < 3; ++unit)
        ASSERT_EQ(earlier->push(sampleEntry("earlier", unit)), std::nullopt);

    RowQueue later(root.path(), kConnection);
    ASSERT_EQ(later.push(sampleEntry("later", 0)), std::nullopt);
    // The earlier one still runs: its rows are its own.
    later.adoptAbandoned();
    EXPECT_EQ(messagesOf(later.oldest(10)), (std::vector<std::string>{sampleEntry("later", 0).row.message}));

    earlier.reset();
    later.adoptAbandoned();
    EXPECT_EQ(later.waiting(), 4u);
    const std::vector<QueuedRow> rows = later.oldest(10);
    // The row of "later" was pushed before the takeover, yet it comes last: adopted rows go ahead
    // of the queue's own.
    EXPECT_EQ(messagesOf(rows), (std::vector<std::string>{sampleEntry("earlier", 0).row.message, sampleEntry("earlier", 1).row.message,
                                                          sampleEntry("earlier", 2).row.message,
                                                          sampleEntry("later", 0).row.message}));
    // Once its rows are out, the earlier sender's folder goes.
    for (std::size_t at = 0; at < 3; ++at)
        later.remove(rows[at]);
    later.releaseEmptyFolders();
    std::size_t folders = 0;
    for (const auto& entry : fs::directory_iterator(later.folder()))
        folders += entry.is_directory() && entry.path().filename() != "set-aside";
    // The one folder left belongs to "later", which still has its own row waiting.
    EXPECT_EQ(folders, 1u);
}

TEST(RowQueue, ADamagedRowAndARefusedOneGoAsideWithTheReason)
{
    const TempDir root;
    RowQueue queue(root.path(), kConnection);
    ASSERT_EQ(queue.push(sampleEntry("bench-1", 0)), std::nullopt);
    ASSERT_EQ(queue.push(sampleEntry("bench-1", 1)), std::nullopt);
    std::vector<QueuedRow> rows = queue.oldest(10);
    ASSERT_EQ(rows.size(), 2u);
    // Cuts the row's file off in the middle of a JSON string, as a half-finished write would.
    std::ofstream(rows[0].file, std::ios::trunc) << "{\"id\": \"cut sho";

    // The first reading was made before the damage, so the rows are read again to see it.
    rows = queue.oldest(10);
    EXPECT_FALSE(rows[0].entry);
    ASSERT_TRUE(rows[1].entry);
    queue.setAside(rows[0], DatabaseFailure{FailureKind::RowUnreadable, "", ""});
    queue.setAside(rows[1], DatabaseFailure{FailureKind::RowRefused, "23514", "violates check constraint \"sane\""});
    EXPECT_EQ(queue.waiting(), 0u);
    EXPECT_EQ(queue.setAsideCount(), 2u);
    const std::string kept = allFilesText(queue.folder() / "set-aside");
    EXPECT_NE(kept.find("23514"), std::string::npos) << kept;
    EXPECT_NE(kept.find("violates check constraint"), std::string::npos) << kept;
    // The damaged text itself is kept, so what remains of the row can still be looked at by hand.
    EXPECT_NE(kept.find("cut sho"), std::string::npos) << kept;
    // A queue made later counts them.
    EXPECT_EQ(RowQueue(root.path(), kConnection).setAsideCount(), 2u);
}

}  // namespace
