/*
 * Checks the settings of a line before it starts and names the day's log file. The checks run in
 * the order firmware, places, log, and the first problem found is the one reported.
 */
#include "stationwindow/StationSettings.h"

#include "record/PathText.h"
#include "record/RecordTime.h"

#include <system_error>

namespace stationwindow {

std::optional<std::string> settingsProblem(const StationSettings& settings)
{
    if (settings.imagePath.empty())
        return "Choose the firmware file to program.";
    // With an error code the check does not throw: a path that cannot be examined, or is a folder,
    // gets the same sentence as a missing file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(record::pathFromText(settings.imagePath), error))
        return "The firmware file does not exist: " + settings.imagePath;
    if (settings.interfaces.empty())
        return "Tick at least one place: the network interface of each adapter on the bench.";
    if (settings.logPath.empty())
        return "Name the log file that keeps every unit's outcome.";
    return std::nullopt;
}

std::filesystem::path defaultLogPath(const std::filesystem::path& folder, std::chrono::system_clock::time_point now)
{
    // The first ten characters of an ISO 8601 time are its date, as in 2026-12-15.
    const std::string date = record::utcText(now, record::UtcStyle::Iso8601).substr(0, 10);
    return folder / ("line-" + date + ".csv");
}

}  // namespace stationwindow
