#include "stationwindow/StationSettings.h"

#include "record/RecordTime.h"
#include "station/ImageCheck.h"

namespace stationwindow {

std::optional<std::string> settingsProblem(const StationSettings& settings)
{
    if (settings.imagePath.empty())
        return "Choose the firmware file to program.";
    if (const auto refused = station::imageFileRefusal(settings.imagePath))
        return station::resultMessage(*refused) + "\n" + settings.imagePath + ": " +
               refused->report.imageProblem.openFailure + ".";
    if (settings.interfaces.empty())
        return "Tick at least one place: the network interface of each adapter on the bench.";
    if (settings.logPath.empty())
        return "Name the log file that keeps every unit's outcome.";
    return std::nullopt;
}

std::filesystem::path defaultLogPath(const std::filesystem::path& folder, std::chrono::system_clock::time_point now)
{
    return folder / ("line-" + record::localDateText(now) + ".csv");
}

}  // namespace stationwindow
