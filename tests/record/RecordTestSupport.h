/*
 * Builds record headers and outcomes from the few values a test cares about, leaving the rest at
 * defaults, and reads a finished record back for comparison.
 */
#pragma once

// What the record suites share: headers and outcomes as an operation gives them, and
// a record's text.

#include "record/OperationRecord.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline record::RecordHeader recordHeader(const std::string& operation, const std::string& target = "127.0.0.1",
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

// With the word alone, the record ends at its outcome line: the empty texts and the -1 add no
// lines.
inline record::RecordOutcome recordOutcome(const std::string& word, const std::string& box = "",
                                           const std::string& message = "", int exitStatus = -1)
{
    record::RecordOutcome outcome;
    outcome.outcome = word;
    outcome.box = box;
    outcome.message = message;
    outcome.exitStatus = exitStatus;
    return outcome;
}

// Binary mode keeps line ends as written; a file that cannot be opened gives an empty string.
inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
