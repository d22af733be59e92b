#pragma once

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

// What keeps the settings from starting a line, in a sentence for a box; nothing
// when they can. The image's size and device byte are checked against each unit
// that answers, as a single update does; here only that it opens, in the words a
// single update refuses it with.
std::optional<std::string> settingsProblem(const StationSettings& settings);

// The production log of the day in folder: "line-2026-12-15.csv", the date of the
// computer's time zone, the day its operators work on. Without a folder, in the
// working folder.
std::filesystem::path defaultLogPath(const std::filesystem::path& folder,
                                     std::chrono::system_clock::time_point now);

}  // namespace stationwindow
