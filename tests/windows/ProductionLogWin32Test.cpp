// The production log on Windows, where another program can hold a file so that no
// other may write it: a spreadsheet that opened the log (with no sharing at all, or
// letting others read only) neither stops a line from starting nor loses a row, the
// rows waiting in order until it lets go; and the line holds the log only while it
// writes a row, so that a spreadsheet can open it meanwhile.

#include "FileHolder.h"
#include "record/ProductionLog.h"
#include "support/LogRows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using record::ProductionLog;

std::string textOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* shareName(FileHolder::Share share)
{
    return share == FileHolder::Share::None ? "held with no sharing" : "held letting others read only";
}

TEST(ProductionLogOnWindows, RowsWaitInOrderWhileAnotherProgramHoldsTheLogAndGoInOnceItLetsGo)
{
    for (const FileHolder::Share share : {FileHolder::Share::None, FileHolder::Share::Read}) {
        SCOPED_TRACE(shareName(share));
        TempDir dir;
        const fs::path path = dir.file("line.csv");
        const fs::path records = dir.file("records");
        ASSERT_EQ(said(ProductionLog(path, records).append(unitRow("pc1", "before"))), "logged");

        FileHolder spreadsheet(path, share);
        // The line starts though the log is held.
        ProductionLog log(path, records);
        EXPECT_EQ(said(log.append(unitRow("pc1", "first"))), "waiting 1");
        EXPECT_EQ(said(log.append(unitRow("pc2", "second"))), "waiting 2");
        EXPECT_EQ(said(log.appendWaiting()), "waiting 2");
        EXPECT_EQ(log.waitingPath().parent_path(), records);
        EXPECT_EQ(textOf(log.waitingPath()),
                  ProductionLog::rowLine(unitRow("pc1", "first")) + ProductionLog::rowLine(unitRow("pc2", "second")));

        spreadsheet.release();
        // The next row goes in behind those that waited.
        EXPECT_EQ(said(log.append(unitRow("pc1", "third"))), "logged");
        const CsvRows rows = readCsvFile(path);
        ASSERT_EQ(rows.size(), 5u) << textOf(path);
        EXPECT_EQ(rows[0], kLogHeader);
        for (const auto& [row, message] : std::vector<std::pair<std::size_t, std::string>>{
                 {1, "before"}, {2, "first"}, {3, "second"}, {4, "third"}})
            EXPECT_EQ(rows[row][7], message) << "row " << row;
        EXPECT_EQ(textOf(log.waitingPath()), "") << "rows that went in still wait";
    }
}

TEST(ProductionLogOnWindows, TheLineTriesTheRowsThatWaitAndTheNextLineTakesThoseLeft)
{
    TempDir dir;
    const fs::path path = dir.file("line.csv");
    const fs::path records = dir.file("records");
    {
        FileHolder spreadsheet(path, FileHolder::Share::None);
        ProductionLog log(path, records);
        EXPECT_EQ(said(log.append(unitRow("pc1", "first"))), "waiting 1");
        spreadsheet.release();
        EXPECT_EQ(said(log.appendWaiting()), "logged");
        EXPECT_EQ(said(log.appendWaiting()), "logged") << "none wait";

        FileHolder again(path, FileHolder::Share::Read);
        EXPECT_EQ(said(log.append(unitRow("pc1", "left"))), "waiting 1");
    }
    // A line of another day on the same log, the spreadsheet closed since.
    ProductionLog next(path, records);
    EXPECT_EQ(said(next.appendWaiting()), "logged");
    const CsvRows rows = readCsvFile(path);
    ASSERT_EQ(rows.size(), 3u) << textOf(path);
    EXPECT_EQ(rows[1][7], "first");
    EXPECT_EQ(rows[2][7], "left");
}

TEST(ProductionLogOnWindows, BetweenRowsNoneHoldsTheLogAndASpreadsheetOpensIt)
{
    TempDir dir;
    const fs::path path = dir.file("line.csv");
    ProductionLog first(path, dir.path());
    ProductionLog second(path, dir.path());
    ASSERT_EQ(said(first.append(unitRow("pc1", "one"))), "logged");
    ASSERT_EQ(said(second.append(unitRow("pc2", "two"))), "logged");
    // Raises when the file is held by either log.
    FileHolder spreadsheet(path, FileHolder::Share::None);
    spreadsheet.release();
    EXPECT_EQ(readCsvFile(path).size(), 3u);
}

TEST(ProductionLogOnWindows, ADeviceIsNoLog)
{
    try {
        ProductionLog log("NUL");
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), std::string("NUL: not a regular file"));
    }
}

}  // namespace
