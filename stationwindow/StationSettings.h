#pragma once

#include "station/LineRun.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace stationwindow {

// What a line is started with, as the window's settings hold it.
struct StationSettings {
    std::string imagePath;
    std::vector<std::string> interfaces;  // one place each
    std::string skipVersion;              // empty: update every unit
    std::string logPath;
};

// What is missing from the settings to start a line, in a sentence for a box;
// nothing when they have all it needs: a firmware file, a place, a log.
std::optional<std::string> settingsProblem(const StationSettings& settings);

// The line of the settings, with the records of its units in recordFolder.
station::LineSettings lineSettings(const StationSettings& settings, const std::filesystem::path& recordFolder);

// Why the line of the settings did not start, in a sentence for a box: an image
// (imagePath) that cannot be opened in the words a single update refuses it with, a log that
// cannot be one, an interface that cannot be a place.
std::string refusalText(const station::LineRefusal& refusal, const std::string& imagePath);

// The production log of the day in folder: "line-2026-12-15.csv", the date of the
// computer's time zone, the day its operators work on. Without a folder, in the
// working folder.
std::filesystem::path defaultLogPath(const std::filesystem::path& folder,
                                     std::chrono::system_clock::time_point now);

}  // namespace stationwindow
