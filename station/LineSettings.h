#pragma once

#include "record/RecordFolder.h"
#include "station/LinePlace.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace station {

// What a line is started with, whichever front end starts it.
struct LineSettings {
    std::string imagePath;                // every unit's image, as the user named it (and the log names it)
    std::vector<std::string> interfaces;  // a place each; none: one place, the adapter at host wherever it answers
    std::string host = "192.168.4.1";     // where the adapter of each place answers
    LineRules rules;
    std::optional<int> units;  // the batch: the line ends once that many were updated; none: no end
    std::string logPath;       // the production log, as the user named it; empty: none
    std::string program;       // as each unit's record names it: "zenvar-flash", "zenvar-station"
    std::string lockHolder;    // as the interfaces' locks name the line to another program: "zenvar-flash line"
    bool keepRecords = true;   // a record of each unit's update
    // Where the records go, and the rows that wait while another program holds the log.
    std::filesystem::path recordFolder = record::defaultRecordFolder();
    // The shared database every unit's row also goes to: an ODBC connection string or
    // "DSN=name"; empty: none. station names this bench there; empty: the computer's name.
    std::string database;
    std::string station;
};

// The interfaces of the line's places: those named, or the one place of none ("").
std::vector<std::string> placeInterfaces(const LineSettings& settings);

}  // namespace station
