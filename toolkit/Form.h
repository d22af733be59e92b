#pragma once

#include "toolkit/Controls.h"

#include <functional>
#include <optional>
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

// How a window whose layout follows it may be sized: its client area never
// smaller than the minimum, and at first maximised or at the form's size.
struct WindowSizing {
    int minimumWidth = 0;
    int minimumHeight = 0;
    bool startMaximized = false;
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

    // From now on, before the window is built, the layout follows the window: the
    // binding keeps its client area within sizing and reports every change of it to
    // resized(). Otherwise the controls keep the places the form gave them however
    // the window is sized, as the loader's window, whose layout is fixed, does.
    void followWindowSize(WindowSizing sizing) { sizing_ = sizing; }
    const std::optional<WindowSizing>& sizing() const { return sizing_; }
    bool maximized() const { return maximized_; }
    // From the binding: the client area is now width x height logical pixels, the
    // window maximised or not. Runs OnResize as an event handler when that changed.
    void resized(int width, int height, bool maximized);
    // Lays the controls out anew for clientWidth() x clientHeight().
    std::function<void()> OnResize;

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
    std::optional<WindowSizing> sizing_;
    bool maximized_ = false;
    std::vector<Control*> controls_;
    FocusBinding focus_;
    bool focusParked_ = false;
    Control* focusBeforeParking_ = nullptr;
};

}  // namespace tk
