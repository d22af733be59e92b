#pragma once

#include "toolkit/Controls.h"
#include "toolkit/LabelLook.h"

#include <optional>
#include <string>

namespace tk {

// The states a tile tells apart by colour, and without colour by the symbol that
// leads its state line and by the words the program puts after it.
enum class TileLook { Waiting, Updating, Done, Failed, Skipped, Offline };

struct TileColors {
    Rgb background;
    Rgb foreground;  // the text, the frame and the bar's fill
};
TileColors tileColors(TileLook look);
// In UTF-8: "…", "▶", "✓", "✗", "↷", "⚠".
const char* tileSymbol(TileLook look);

// A place at a glance, big enough to be read from across the room: a heading (whose
// it is), a state line (the look's symbol and the program's words), a detail line
// and a progress bar, on the look's colours. Assistive technology reads it as one
// object named by its heading, whose description holds the rest.
class Tile : public Control {
public:
    Tile(std::string name, Bounds bounds, std::optional<FontDescription> font = {});

    const std::string& heading() const { return heading_; }
    void setHeading(const std::string& heading);
    TileLook look() const { return look_; }
    const std::string& words() const { return words_; }
    void setState(TileLook look, const std::string& words);
    const std::string& detail() const { return detail_; }
    void setDetail(const std::string& detail);
    int progress() const { return progress_; }
    // Percent; values outside 0 to 100 are taken as the nearer end.
    void setProgress(int percent);

    // The state line as drawn: "✓ DONE".
    std::string stateLine() const;
    // "DONE; 00:11:22:33:44:55; 100%": the words, the detail and the progress, the
    // empty ones left out. The symbol is not read: the words say the same.
    std::string description() const;

private:
    std::string heading_;
    TileLook look_ = TileLook::Waiting;
    std::string words_;
    std::string detail_;
    int progress_ = 0;
};

}  // namespace tk
