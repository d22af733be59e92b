/*
 * Turns a moment into text: UTC by calendar arithmetic alone, the local day through the system's
 * time zone, with the UTC date to fall back on.
 */
#include "RecordTime.h"

#include "RecordSystem.h"

#include <cstdio>

namespace record {

std::string utcText(std::chrono::system_clock::time_point moment, UtcStyle style)
{
    using namespace std::chrono;
    const auto milliseconds = floor<std::chrono::milliseconds>(moment);
    // Floored, not truncated, so that the time of day is never negative: 1 ms before 1970 gives
    // 1969-12-31 and 23:59:59.999.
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

std::string localDateText(std::chrono::system_clock::time_point moment)
{
    std::tm local{};
    // The first ten characters of the ISO form are its date.
    if (!localCalendarTime(std::chrono::system_clock::to_time_t(moment), local))
        return utcText(moment, UtcStyle::Iso8601).substr(0, 10);
    char text[40];
    // std::tm counts years from 1900 and months from 0: 126 and 11 give "2026-12".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

}  // namespace record
