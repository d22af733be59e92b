#include "UnitEntry.h"

#include "ProductVersion.h"
#include "record/HexText.h"

#include <array>
#include <random>

namespace productiondb {

std::string newUnitId()
{
    // The system's randomness for every id: two benches must never make the same one.
    std::random_device random;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        const std::uint32_t word = random();
        for (std::size_t i = 0; i < 4; ++i)
            bytes[at + i] = std::uint8_t(word >> (8 * i));
    }
    bytes[6] = std::uint8_t((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = std::uint8_t((bytes[8] & 0x3F) | 0x80);  // the variant of RFC 4122
    const std::string hex = record::hexText(bytes);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

UnitEntry unitEntry(const record::UnitRow& row, const std::string& station)
{
    return UnitEntry{newUnitId(), row, station, kProductVersion};
}

}  // namespace productiondb
