// The production log on every system: rows that a CSV reader reads back as written,
// a header only in a new file, two logs on one file, what is refused as a log at the
// start, a last line without its line end, and a log deleted, renamed or replaced
// while the line runs. Linux's own (processes, locks, a full disk, the syncs) are in
// ProductionLogPosixTest, Windows's (another program holding the file) in
// tests/windows/ProductionLogWin32Test.

#include "support/LogRows.h"
#include "RecordTestSupport.h"
#include "record/PathText.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using record::LogAppend;
using record::ProductionLog;

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ProductionLog, RowsReadBackAsWrittenUnderOneHeader)
{
    TempDir dir;
    const fs::path path = dir.file("line.csv");
    {
        ProductionLog log(path, dir.path());
        EXPECT_EQ(said(log.append(unitRow("wlan1", "Checksum error."))), "logged");
        EXPECT_EQ(said(log.append(unitRow("Wi-Fi 2", "He said \"no\",\r\nthen left"))), "logged");
    }
    {
        ProductionLog again(path, dir.path());  // a second day's line on the same file: no second header
        EXPECT_EQ(said(again.append(unitRow("wlan3", ""))), "logged");
    }
    const CsvRows rows = readCsvFile(path);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], kLogHeader);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2026-12-15T09:00:04.005Z", "wlan1", "02:00:00:00:01:0a", "firmware",
                                                 "10.00.FE", "failed", "6", "Checksum error.", "12.346",
                                                 "/srv/fw/Prüfung, final.ZNVF", std::string(64, 'a'),
                                                 "/home/x/.local/state/zenvar-loader/r.txt"}));
    EXPECT_EQ(rows[2][1], "Wi-Fi 2");
    EXPECT_EQ(rows[2][7], "He said \"no\",\r\nthen left");
    EXPECT_EQ(rows[3][1], "wlan3");
    EXPECT_EQ(rows[3][7], "");
}

TEST(ProductionLog, TwoLogsOnOneFileTakeTurnsAndNeitherWritesOverTheOther)
{
    // Two lines of one station that name the same file, each with a log of its own.
    TempDir dir;
    const fs::path path = dir.file("line.csv");
    ProductionLog first(path, dir.path());
    ProductionLog second(path, dir.path());
    for (int row = 0; row < 6; ++row) {
        ProductionLog& log = row % 2 == 0 ? first : second;
        ASSERT_EQ(said(log.append(unitRow("pc" + std::to_string(row % 2 + 1), "row " + std::to_string(row)))),
                  "logged");
    }
    const CsvRows rows = readCsvFile(path);
    ASSERT_EQ(rows.size(), 7u) << readText(path);
    EXPECT_EQ(rows[0], kLogHeader);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(rows[std::size_t(row) + 1][7], "row " + std::to_string(row));
}

TEST(ProductionLog, AFileThatIsNoProductionLogIsRefusedAtTheStartWithWhatWasFound)
{
    TempDir dir;
    const std::string header = ProductionLog::headerLine();
    const std::string headerFields = header.substr(0, header.size() - 2);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string refusal;  // after "PATH: "
    };
    const std::vector<Case> cases{
        {"a folder", [](const fs::path& path) { fs::create_directory(path); }, "not a regular file"},
        {"another program's CSV", [](const fs::path& path) { writeText(path, "serial,name\r\n1,a\r\n"); },
         "its first line is \"serial,name\", not the production log's header"},
        {"a long first line, cut where a character starts",
         [](const fs::path& path) { writeText(path, std::string(57, 'x') + "äöü and more\n"); },
         "its first line is \"" + std::string(57, 'x') + "ä...\", not the production log's header"},
        {"no line end and a control character", [](const fs::path& path) { writeText(path, "PK\x03\x04"); },
         "its first line is \"PK??\", not the production log's header"},
        {"the header in a later line", [&](const fs::path& path) { writeText(path, "\r\n" + header); },
         "its first line is \"\", not the production log's header"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        const fs::path path = dir.file(std::string(each.what) + ".csv");
        each.make(path);
        try {
            ProductionLog log(path, dir.path());
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), record::pathText(path) + ": " + each.refusal);
        }
    }
}

TEST(ProductionLog, TheHeaderAsASpreadsheetSavesItIsTheLogsAndTheRowsGoOnBelowIt)
{
    const std::string header = ProductionLog::headerLine();
    const std::string headerFields = header.substr(0, header.size() - 2);
    std::string quoted = "\"" + headerFields + "\"";
    for (std::size_t comma = quoted.find(','); comma != std::string::npos; comma = quoted.find(',', comma + 3))
        quoted.replace(comma, 1, "\",\"");
    const std::vector<std::pair<std::string, std::string>> cases{
        {"an empty file", ""},
        {"as written", header},
        {"with line feeds only", headerFields + "\n"},
        {"with a byte order mark", "\xEF\xBB\xBF" + header},
        {"every field quoted", quoted + "\r\n"},
        {"without its line end", headerFields},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        TempDir dir;
        const fs::path path = dir.file("line.csv");
        writeText(path, text);
        ProductionLog log(path, dir.path());
        ASSERT_EQ(said(log.append(unitRow("pc1", "after"))), "logged");
        const std::string before = text.empty() ? header : text.ends_with('\n') ? text : text + "\r\n";
        EXPECT_EQ(readText(path), before + ProductionLog::rowLine(unitRow("pc1", "after")));
    }
}

TEST(ProductionLog, ALastLineWithoutItsLineEndGetsOneBeforeTheNextRow)
{
    TempDir dir;
    const fs::path path = dir.file("line.csv");
    std::string row = ProductionLog::rowLine(unitRow("pc1", "edited"));
    row.resize(row.size() - 2);
    writeText(path, ProductionLog::headerLine() + row);
    ProductionLog log(path, dir.path());
    ASSERT_EQ(said(log.append(unitRow("pc2", "next"))), "logged");
    EXPECT_EQ(readText(path),
              ProductionLog::headerLine() + row + "\r\n" + ProductionLog::rowLine(unitRow("pc2", "next")));
}

TEST(ProductionLog, ALogDeletedOrRenamedWhileTheLineRunsIsMadeAgainWithItsHeaderAndSaysSoOnce)
{
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "renamed" : "deleted");
        TempDir dir;
        const fs::path path = dir.file("line.csv");
        ProductionLog log(path, dir.path());
        ASSERT_EQ(said(log.append(unitRow("pc1", "first"))), "logged");
        if (renamed)
            fs::rename(path, dir.file("line-old.csv"));
        else
            fs::remove(path);

        EXPECT_EQ(said(log.append(unitRow("pc1", "second"))), "logged, made again");
        EXPECT_EQ(said(log.append(unitRow("pc1", "third"))), "logged");
        const CsvRows rows = readCsvFile(path);
        ASSERT_EQ(rows.size(), 3u) << readText(path);
        EXPECT_EQ(rows[0], kLogHeader);
        EXPECT_EQ(rows[1][7], "second");
        EXPECT_EQ(rows[2][7], "third");
        if (renamed) {
            EXPECT_EQ(readCsvFile(dir.file("line-old.csv")).size(), 2u) << "the renamed file keeps its rows";
        }
    }
}

TEST(ProductionLog, ALogReplacedByAFolderTakesNoRowAndSaysWhyUntilAFileIsThereAgain)
{
    TempDir dir;
    const fs::path path = dir.file("line.csv");
    ProductionLog log(path, dir.path());
    ASSERT_EQ(said(log.append(unitRow("pc1", "first"))), "logged");
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_EQ(said(log.append(unitRow("pc1", "second"))), "not logged: not a regular file");
    fs::remove(path);
    EXPECT_EQ(said(log.append(unitRow("pc1", "third"))), "logged, made again");
    const CsvRows rows = readCsvFile(path);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][7], "third");
}

TEST(ProductionLog, ALogReplacedByAnotherWithTheHeaderAsASpreadsheetSavesItTakesTheRowsSilently)
{
    TempDir dir;
    const fs::path path = dir.file("line.csv");
    ProductionLog log(path, dir.path());
    ASSERT_EQ(said(log.append(unitRow("pc1", "first"))), "logged");
    // Saved to a new file, which then takes the old one's name.
    const std::string saved = readText(path);
    writeText(dir.file("line.csv.saved"), saved);
    fs::rename(dir.file("line.csv.saved"), path);
    EXPECT_EQ(said(log.append(unitRow("pc1", "second"))), "logged");
    EXPECT_EQ(readText(path), saved + ProductionLog::rowLine(unitRow("pc1", "second")));

    // One that another program saved with other columns takes none.
    writeText(path, "a,b\r\n");
    EXPECT_EQ(said(log.append(unitRow("pc1", "third"))),
              "not logged: its first line is \"a,b\", not the production log's header");
    EXPECT_EQ(readText(path), "a,b\r\n");
}

}  // namespace
