/*
 * Parses CSV byte by byte into rows of fields and throws at the first breach of the strict form,
 * naming the byte, so a test that reads a log also checks how it was written.
 */
#include "support/CsvReader.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

void require(bool holds, const std::string& what, std::size_t at)
{
    if (!holds)
        throw std::runtime_error("not RFC 4180: " + what + " at byte " + std::to_string(at));
}

}  // namespace

CsvRows readCsv(const std::string& text)
{
    CsvRows rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        std::string& field = rows.back().back();
        if (quoted) {
            // A doubled quote stands for one: "a""b" reads as a"b.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            require(field.empty(), "a quote inside an unquoted field", i);
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\r') {
            require(i + 1 < text.size() && text[i + 1] == '\n', "a lone CR", i);
            rows.emplace_back(1);
            ++i;
        } else {
            require(c != '\n', "a lone LF", i);
            field += c;
        }
    }
    require(!quoted, "the text ends inside a quoted field", text.size());
    // Each CR LF opens a new row, so after a proper end the last one is untouched and is dropped.
    // Empty text gives no rows.
    require(rows.back() == std::vector<std::string>(1), "the last row does not end with CR LF", text.size());
    rows.pop_back();
    return rows;
}

CsvRows readCsvFile(const std::filesystem::path& path)
{
    // Binary mode keeps CR LF as written. A file that cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return readCsv(text.str());
}
