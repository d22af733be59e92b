/*
 * Keeps what a tile shows and offers it as colours, a symbol and ready-made strings. Each setter
 * compares before it stores and calls changed() only for a real difference, so a caller may set
 * the same values repeatedly without causing notices. The two strings are built afresh from the
 * stored fields on each call, so they cannot lag behind a setter.
 */
#include "toolkit/Tile.h"

#include <algorithm>

namespace tk {

TileColors tileColors(TileLook look)
{
    // Each pair keeps at least 4.5:1 contrast (TileLookTest); dark text on the two
    // light faces, white on the dark ones.
    constexpr Rgb darkText{0x1F, 0x23, 0x28};
    constexpr Rgb white{0xFF, 0xFF, 0xFF};
    switch (look) {
    case TileLook::Waiting: return {{0xE4, 0xE7, 0xEB}, darkText};
    case TileLook::Updating: return {{0x0B, 0x57, 0xD0}, white};
    case TileLook::Done: return {{0x14, 0x6C, 0x2E}, white};
    case TileLook::Failed: return {{0xB3, 0x26, 0x1E}, white};
    case TileLook::Skipped: return {{0x5F, 0x63, 0x68}, white};
    case TileLook::Offline: return {{0xF9, 0xAB, 0x00}, darkText};
    }
    // Reached only by a value outside the enumeration, such as a cast integer, which gets the
    // Waiting colours.
    return {{0xE4, 0xE7, 0xEB}, darkText};
}

const char* tileSymbol(TileLook look)
{
    switch (look) {
    case TileLook::Waiting: return "\u2026";   // …
    case TileLook::Updating: return "\u25B6";  // ▶
    case TileLook::Done: return "\u2713";      // ✓
    case TileLook::Failed: return "\u2717";    // ✗
    case TileLook::Skipped: return "\u21B7";   // ↷
    case TileLook::Offline: return "\u26A0";   // ⚠
    }
    return "";
}

Tile::Tile(std::string name, Bounds bounds, std::optional<FontDescription> font)
    : Control(std::move(name), bounds, std::move(font))
{
}

void Tile::setHeading(const std::string& heading)
{
    if (heading_ == heading)
        return;
    heading_ = heading;
    changed();
}

void Tile::setState(TileLook look, const std::string& words)
{
    // Look and words change together under one notice, so a listener never meets the new look with
    // the old words.
    if (look_ == look && words_ == words)
        return;
    look_ = look;
    words_ = words;
    changed();
}

void Tile::setDetail(const std::string& detail)
{
    if (detail_ == detail)
        return;
    detail_ = detail;
    changed();
}

void Tile::setProgress(int percent)
{
    // Clamped before the comparison: 130 on a tile already at 100 counts as no change.
    percent = std::clamp(percent, 0, 100);
    if (progress_ == percent)
        return;
    progress_ = percent;
    changed();
}

std::string Tile::stateLine() const
{
    return words_.empty() ? tileSymbol(look_) : std::string(tileSymbol(look_)) + " " + words_;
}

std::string Tile::description() const
{
    std::string text;
    // The progress is never empty, so the result always ends in a percentage: "DONE", no detail
    // and 100 give "DONE; 100%".
    for (const std::string& part : {words_, detail_, std::to_string(progress_) + "%"}) {
        if (!part.empty())
            text += (text.empty() ? "" : "; ") + part;
    }
    return text;
}

}  // namespace tk
