#pragma once

#include "toolkit/Controls.h"
#include "toolkit/Form.h"

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tk::win32 {

// The top-level window of a Form, with one system control per model control at
// its bounds, scaled to the window's DPI, and placed anew when the form moves it;
// each change of the window's size is told to the form. User input enters the
// model through tk::Application::dispatch; the model's changes come back through
// the controls' observers. A close request from the window system is put to the application,
// which holds it back while an event handler runs; closeApproved() then closes the
// window for good. The end of the desktop session is the form's OnSessionEnd.
class FormWindow {
public:
    explicit FormWindow(Form& form);  // built hidden
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;
    ~FormWindow();

    HWND handle() const { return window_; }
    Form& form() { return form_; }
    void closeApproved();

private:
    struct Child {
        Control* control;
        HWND window;
        // What a WM_COMMAND notification from this control does; empty: nothing.
        std::function<void(WORD code)> onCommand;
    };

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    void buildControls();
    // The form moves the focus among the controls, or onto the window itself.
    void bindFocus();
    Child buildControl(Control& control, int id);
    // The window of the label that names control, built before it; none: nullptr.
    HWND labelOf(const Control& control) const;
    void layout(UINT dpi);
    // Puts control's window at its bounds, in its font, at dpi.
    void place(const Control& control, HWND window, UINT dpi);
    // The window's frame around a client area of the logical size given.
    static RECT frameOf(int clientWidth, int clientHeight, UINT dpi);
    HFONT fontFor(const FontDescription& font, UINT dpi);
    void releaseFonts();
    // Disables or enables a control; a focused control hands the focus on first, as
    // the keyboard would otherwise reach nothing.
    void setEnabled(HWND control, bool enabled);
    // Shows or hides a control (SW_HIDE: not drawn, no tab stop, invisible to
    // screen readers); a focused control hands the focus on first.
    void setShown(HWND control, bool visible);
    void handFocusOn(HWND control);
    void setEditText(HWND edit, const std::string& text);

    Form& form_;
    HWND window_ = nullptr;
    std::vector<Child> children_;
    std::map<std::pair<std::wstring, int>, HFONT> fonts_;  // by family and pixel height at the current DPI
    HWND focusWhenInactive_ = nullptr;
    bool settingEditText_ = false;  // an EN_CHANGE now is the model's own set, not the user's
    bool built_ = false;            // sizes before are the system's first guesses, not the form's
};

}  // namespace tk::win32
