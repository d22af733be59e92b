#pragma once

#include <chrono>
#include <string>

namespace record {

enum class UtcStyle {
    Readable,  // "2026-12-15 19:34:02.123 UTC", for people
    FileName,  // "20261215T193402.123Z", sorts as the moments do
    Iso8601,   // "2026-12-15T19:34:02.123Z", for tables that programs read
};

// A moment in UTC to the millisecond.
std::string utcText(std::chrono::system_clock::time_point moment, UtcStyle style = UtcStyle::Readable);

// The day of moment in the computer's time zone, "2026-12-15": the date a person
// there calls today. The UTC date when the system cannot tell the local one.
std::string localDateText(std::chrono::system_clock::time_point moment);

}  // namespace record
