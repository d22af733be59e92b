#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace tk::win32 {

// What a control's accessible object says differently from the system's own.
struct Tailoring {
    long role;
    std::function<std::wstring(HWND control)> value;
    HWND namedBy;  // the static text whose text is the name; none: the system's name
    // When given, the name (before namedBy's) and the description.
    std::function<std::wstring(HWND control)> name = {};
    std::function<std::wstring(HWND control)> description = {};
};

// The answer to WM_GETOBJECT for a control's client object: the system's own object,
// with the role, the value and, when given, the name and description of tailoring.
LRESULT tailoredObject(HWND control, WPARAM wParam, Tailoring tailoring);

// For the status line's window: read by screen readers as a status bar
// (ROLE_SYSTEM_STATUSBAR) whose value, as its name, is the text it shows.
LRESULT statusBarObject(HWND statusLine, WPARAM wParam);

}  // namespace tk::win32
