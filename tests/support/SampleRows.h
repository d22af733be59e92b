#pragma once

#include "productiondb/UnitEntry.h"

#include <chrono>
#include <cstdio>
#include <string>

// Rows as a line would hand them to the sender, each column telling which it is, so
// that a test finds every one in the database again.
inline productiondb::UnitEntry sampleEntry(const std::string& station, int unit)
{
    record::UnitRow row;
    // Whole milliseconds, as the database keeps them; later units later.
    row.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797500000000LL + 1000LL * unit + 512));
    row.interface = "pc" + std::to_string(1 + unit % 16);
    char address[18];
    std::snprintf(address, sizeof address, "02:00:00:%02x:%02x:%02x", unsigned(station.size() & 0xFF), unsigned(unit >> 8) & 0xFF,
                  unsigned(unit) & 0xFF);
    row.hardwareAddress = address;
    row.state = unit % 2 == 0 ? "bootloader" : "firmware";
    row.version = unit % 2 == 0 ? "" : "10.00.FE";
    row.outcome = unit % 3 == 0 ? "failed" : "updated";
    row.exitStatus = unit % 3 == 0 ? 6 : 0;
    row.message = "unit " + std::to_string(unit) + " of " + station + ", \"quoted\"; Grüße";
    row.seconds = 12.25 + unit;
    row.imagePath = "/images/FIRMWARE " + std::to_string(unit) + ".ZNVF";
    row.imageSha256 = std::string(64, char('a' + unit % 6));
    row.recordPath = "/records/" + std::to_string(unit) + "-update.txt";
    return productiondb::unitEntry(row, station);
}
