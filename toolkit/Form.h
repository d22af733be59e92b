#pragma once

#include "toolkit/Controls.h"

#include <functional>
#include <string>
#include <vector>

namespace tk {

// How a binding lets the form steer the keyboard focus: where it is (a control of
// the form; nullptr for the window itself or nowhere), and a move to a control
// (nullptr: the window itself, where keys reach no control).
struct FocusBinding {
    std::function<Control*()> focused;
    std::function<void(Control*)> moveTo;
};

// A top-level window: caption, client size, default font, and its controls in the
// order it declares them.
class Form {
public:
    Form(Application& application, std::string caption, int clientWidth, int clientHeight, FontDescription font);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form() = default;

    Application& application() { return application_; }
    const std::string& caption() const { return caption_; }
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    const FontDescription& font() const { return font_; }
    const std::vector<Control*>& controls() const { return controls_; }

    void bindFocus(FocusBinding binding) { focus_ = std::move(binding); }

    // Asked when the user closes the window; false keeps it open. None: it closes.
    std::function<bool()> OnCloseQuery;
    // The program is about to end without its window being closed: the desktop
    // session ends (log-off, shutdown), or the system tells the program to end. It
    // ends once this returns; a form finishes here what must not be cut off. None:
    // nothing to finish.
    std::function<void()> OnSessionEnd;

    // Before an operation disables inputs: the focus leaves the controls for the
    // window itself. A system hands the focus of a disabled control on to the next
    // tab stop, which may be a box that stays enabled, and keys pressed during the
    // operation would be typed into it.
    void parkFocus();
    // After the operation: the focus returns to the control that had it, or to the
    // first enabled and visible tab stop, unless the user has put it on a control meanwhile.
    void restoreFocus();

protected:
    void declare(Control& control) { controls_.push_back(&control); }

private:
    Application& application_;
    std::string caption_;
    int clientWidth_;
    int clientHeight_;
    FontDescription font_;
    std::vector<Control*> controls_;
    FocusBinding focus_;
    bool focusParked_ = false;
    Control* focusBeforeParking_ = nullptr;
};

}  // namespace tk
