#include "toolkit/StatusLine.h"

#include "toolkit/Application.h"

namespace tk {

StatusLine::StatusLine(Application& application, std::string name, Bounds bounds,
                       std::optional<FontDescription> font)
    : Label(std::move(name), bounds, "", std::move(font)), application_(application) {}

void StatusLine::setText(const std::string& text)
{
    if (!replaceText(text))
        return;
    const TimePoint now = application_.now();
    repaint(now);
    if (!text.empty())
        announce(text, now);
}

void StatusLine::setProgressText(const std::string& text)
{
    if (!replaceText(text))
        return;
    // A text held back now is painted with the next change: the next progress after
    // the interval, the outcome or a change of colour. Only a painted text is
    // announced: a screen reader reads the line as it is painted.
    const TimePoint now = application_.now();
    if (lastRepaint_ && now - *lastRepaint_ < kRepaintInterval)
        return;
    repaint(now);
    if (!lastAnnouncement_ || now - *lastAnnouncement_ >= kAnnounceInterval)
        announce(text, now);
}

void StatusLine::setColor(TColor color)
{
    if (color == this->color())
        return;
    Label::setColor(color);
    lastRepaint_ = application_.now();
}

void StatusLine::repaint(TimePoint now)
{
    lastRepaint_ = now;
    changed();
}

void StatusLine::announce(const std::string& text, TimePoint now)
{
    lastAnnouncement_ = now;
    if (announcer_)
        announcer_(text);
}

}  // namespace tk
