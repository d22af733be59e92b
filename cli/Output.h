#pragma once

#include "FlashCommandLine.h"

#include <ostream>

namespace flash {

// Where zenvar-flash shows a run, and how: its results on out (standard output, for
// scripts), its messages and progress on messages (standard error).
struct Output {
    std::ostream& out;
    std::ostream& messages;
    OutputChoice choice;
};

}  // namespace flash
