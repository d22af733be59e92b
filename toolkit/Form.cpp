#include "toolkit/Form.h"

#include "toolkit/Application.h"

namespace tk {

Form::Form(Application& application, std::string caption, int clientWidth, int clientHeight, FontDescription font)
    : application_(application),
      caption_(std::move(caption)),
      clientWidth_(clientWidth),
      clientHeight_(clientHeight),
      font_(std::move(font)) {}

void Form::resized(int width, int height, bool maximized)
{
    if (!sizing_ || (width == clientWidth_ && height == clientHeight_ && maximized == maximized_))
        return;
    clientWidth_ = width;
    clientHeight_ = height;
    maximized_ = maximized;
    if (OnResize)
        application_.dispatch(OnResize);
}

void Form::parkFocus()
{
    if (focusParked_ || !focus_.moveTo)
        return;
    focusParked_ = true;
    // Read before the move below, which would leave only nullptr to remember.
    focusBeforeParking_ = focus_.focused();
    focus_.moveTo(nullptr);
}

void Form::restoreFocus()
{
    if (!focusParked_)
        return;
    focusParked_ = false;
    // The window may have gone during the operation, and its focus with it.
    if (!focus_.focused || focus_.focused() != nullptr)
        return;
    Control* target = focusBeforeParking_;
    auto usable = [](const Control* control) { return control->enabled() && control->visible(); };
    if (target == nullptr || !usable(target)) {
        target = nullptr;
        for (Control* control : controls_) {
            // The comparison is strict, so of tab orders 3, 1, 1 the first declared 1 wins.
            if (usable(control) && control->tabOrder() >= 0 &&
                (target == nullptr || control->tabOrder() < target->tabOrder()))
                target = control;
        }
    }
    if (target != nullptr)
        focus_.moveTo(target);
}

}  // namespace tk
