#pragma once

#include <filesystem>
#include <string>
#include <vector>

using CsvRows = std::vector<std::vector<std::string>>;

// An RFC 4180 reader of the tests' own, so that what the program writes is checked
// against the standard rather than against itself: fields quoted or not, doubled
// quotes, rows ended by CR LF. Raises std::runtime_error, which fails the test, on
// anything malformed.
CsvRows readCsv(const std::string& text);
CsvRows readCsvFile(const std::filesystem::path& path);
