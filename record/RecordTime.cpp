/*
 * Formats a moment as UTC text by splitting it into a calendar day and the time since midnight,
 * then printing both through the pattern the style selects.
 */
#include "RecordTime.h"

#include <cstdio>

namespace record {

std::string utcText(std::chrono::system_clock::time_point moment, UtcStyle style)
{
    using namespace std::chrono;
    const auto milliseconds = floor<std::chrono::milliseconds>(moment);
    // Both floors round towards the past, so a moment before 1970 keeps a non-negative time of
    // day: 1 ms before the epoch gives 23:59:59.999 of the previous day.
    const auto day = floor<days>(milliseconds);
    const year_month_day date(day);
    const hh_mm_ss time(milliseconds - day);
    const char* format = style == UtcStyle::FileName  ? "%04d%02u%02uT%02d%02d%02d.%03dZ"
                         : style == UtcStyle::Iso8601 ? "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ"
                                                      : "%04d-%02u-%02u %02d:%02d:%02d.%03d UTC";
    char text[40];
    std::snprintf(text, sizeof text, format, int(date.year()), unsigned(date.month()), unsigned(date.day()),
                  int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count()),
                  int(time.subseconds().count()));
    return text;
}

}  // namespace record
