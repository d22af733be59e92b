#include "stationwindow/StationSettings.h"

#include "record/RecordTime.h"

namespace stationwindow {

std::optional<std::string> settingsProblem(const StationSettings& settings)
{
    if (settings.imagePath.empty())
        return "Choose the firmware file to program.";
    if (settings.interfaces.empty())
        return "Tick at least one place: the network interface of each adapter on the bench.";
    if (settings.logPath.empty())
        return "Name the log file that keeps every unit's outcome.";
    return std::nullopt;
}

station::LineSettings lineSettings(const StationSettings& settings, const std::filesystem::path& recordFolder)
{
    station::LineSettings line;
    line.imagePath = settings.imagePath;
    line.interfaces = settings.interfaces;
    if (!settings.skipVersion.empty())
        line.rules.skipVersion = settings.skipVersion;
    line.logPath = settings.logPath;
    line.program = "zenvar-station";
    line.lockHolder = "zenvar-station";
    line.recordFolder = recordFolder;
    return line;
}

std::string refusalText(const station::LineRefusal& refusal, const std::string& imagePath)
{
    using Cause = station::LineRefusal::Cause;
    switch (refusal.cause) {
    case Cause::ImageRefused:
        return station::resultMessage(refusal.image) + "\n" + imagePath + ": " +
               refusal.image.report.imageProblem.openFailure + ".";
    case Cause::LogRefused: return "Cannot append to the log file " + refusal.reason;
    case Cause::InterfaceUnknown:
    case Cause::InterfaceInUse:
    case Cause::PlacesNotOpened: return refusal.reason;
    }
    return refusal.reason;
}

std::filesystem::path defaultLogPath(const std::filesystem::path& folder, std::chrono::system_clock::time_point now)
{
    return folder / ("line-" + record::localDateText(now) + ".csv");
}

}  // namespace stationwindow
