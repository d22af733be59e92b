#include "toolkit/Controls.h"

#include "toolkit/Application.h"

#include <algorithm>
#include <cctype>

namespace tk {

Control::Control(std::string name, Bounds bounds, std::optional<FontDescription> font, int tabOrder)
    : name_(std::move(name)), bounds_(bounds), font_(std::move(font)), tabOrder_(tabOrder) {}

void Control::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    changed();
}

void Control::setVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    changed();
}

void Control::setBounds(Bounds bounds)
{
    if (bounds_ == bounds)
        return;
    bounds_ = bounds;
    if (placementObserver_)
        placementObserver_();
}

void Control::setFont(std::optional<FontDescription> font)
{
    if (font_ == font)
        return;
    font_ = std::move(font);
    if (placementObserver_)
        placementObserver_();
}

void Control::changed()
{
    // Empty until a binding registers, so state set before then is stored without a call.
    if (observer_)
        observer_();
}

Label::Label(std::string name, Bounds bounds, std::string text, std::optional<FontDescription> font)
    : Control(std::move(name), bounds, std::move(font)), text_(std::move(text)) {}

void Label::setText(const std::string& text)
{
    if (replaceText(text))
        changed();
}

bool Label::replaceText(const std::string& text)
{
    if (text_ == text)
        return false;
    text_ = text;
    return true;
}

void Label::setColor(TColor color)
{
    if (color_ == color)
        return;
    color_ = color;
    changed();
}

Edit::Edit(std::string name, Bounds bounds, std::string text, int tabOrder)
    : Control(std::move(name), bounds, {}, tabOrder), text_(std::move(text)) {}

void Edit::setText(const std::string& text)
{
    if (text_ == text)
        return;
    text_ = text;
    changed();
    // Comes last, so a handler reads the new text from text() after the observer has run.
    if (OnChange)
        OnChange();
}

Button::Button(Application& application, std::string name, Bounds bounds, std::string caption, int tabOrder)
    : Control(std::move(name), bounds, {}, tabOrder), application_(application), caption_(std::move(caption)) {}

char Button::accelerator() const
{
    const auto mark = caption_.find('&');
    // A mark at the very end has no letter after it: "Stop&" gives 0, while "Save &as" gives 'A'.
    if (mark == std::string::npos || mark + 1 >= caption_.size())
        return 0;
    // toupper is undefined for a negative value, which a non-ASCII byte has where char is signed.
    return char(std::toupper(static_cast<unsigned char>(caption_[mark + 1])));
}

void Button::click()
{
    if (!enabled() || !OnClick)
        return;
    application_.dispatch(OnClick);
}

CheckBox::CheckBox(std::string name, Bounds bounds, std::string caption, int tabOrder)
    : Control(std::move(name), bounds, {}, tabOrder), caption_(std::move(caption)) {}

void CheckBox::setCaption(const std::string& caption)
{
    if (caption_ == caption)
        return;
    caption_ = caption;
    changed();
}

void CheckBox::setChecked(bool checked)
{
    if (checked_ == checked)
        return;
    checked_ = checked;
    changed();
}

ProgressBar::ProgressBar(std::string name, Bounds bounds) : Control(std::move(name), bounds) {}

void ProgressBar::setPosition(int percent)
{
    // Clamped before the comparison, so 130 on a full bar becomes 100 and causes no refresh.
    percent = std::clamp(percent, 0, 100);
    if (position_ == percent)
        return;
    position_ = percent;
    changed();
}

}  // namespace tk
