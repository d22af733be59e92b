#pragma once

#include "FlashCommandLine.h"
#include "Output.h"
#include "LineBoard.h"
#include "RedrawnTable.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace flash {

// A unit's outcome as --json tells it: the members of a single `update`, plus
// interface, hardwareAddress and startedAt; a skipped unit's outcome is "skipped".
nlohmann::ordered_json unitJson(const station::UnitResult& unit, const RunRequest& run);

// What the screen shows while the line runs: on a terminal the table of places
// and the totals, redrawn in place; elsewhere the plain lines; with --json the units'
// lines on standard output; quiet, nothing but those and what the log or the
// records could not do. A stop asked is said first.
class LineDisplay {
public:
    LineDisplay(const RunRequest& run, const LineRequest& line, const Output& output,
                const std::vector<std::string>& names);

    void show(const LineBoard::News& news, std::chrono::milliseconds running);

private:
    const RunRequest& run_;
    const LineRequest& line_;
    const Output& output_;
    const std::vector<std::string>& names_;
    std::size_t nameWidth_ = 0;
    RedrawnTable table_;
    bool recordsNotKeptSaid_ = false;
};

}  // namespace flash
