#pragma once

#include "toolkit/Controls.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tk {

// The label where a program tells how its work goes. Assistive technology reads it
// as a status line and is told of its changes. Progress comes faster than anyone
// reads or a screen needs: a progress text is repainted at most every
// kRepaintInterval and announced at most every kAnnounceInterval, and only when it
// is repainted, while every other text is repainted and announced at once. Reading
// the text always gives the text last set; a repaint always shows the newest text
// and colour.
class StatusLine : public Label {
public:
    static constexpr std::chrono::milliseconds kRepaintInterval{30};
    static constexpr std::chrono::milliseconds kAnnounceInterval{1000};

    StatusLine(Application& application, std::string name, Bounds bounds, std::optional<FontDescription> font = {});

    // An outcome, an error or an empty line: repainted, and announced unless empty, at once.
    void setText(const std::string& text);
    // Where a running operation stands, one of many in quick succession.
    void setProgressText(const std::string& text);
    void setColor(TColor color);

    // The binding's way to tell assistive technology a text it should speak.
    void setAnnouncer(std::function<void(const std::string& text)> announcer) { announcer_ = std::move(announcer); }

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    void repaint(TimePoint now);
    void announce(const std::string& text, TimePoint now);

    Application& application_;
    std::function<void(const std::string&)> announcer_;
    std::optional<TimePoint> lastRepaint_;
    std::optional<TimePoint> lastAnnouncement_;
};

}  // namespace tk
