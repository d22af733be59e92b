#pragma once

#include <chrono>
#include <string>

namespace record {

// A moment in UTC to the millisecond: "2026-12-15 19:34:02.123 UTC", or with
// compact set, for file names, "20261215T193402.123Z".
std::string utcText(std::chrono::system_clock::time_point moment, bool compact = false);

}  // namespace record
