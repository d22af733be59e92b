#pragma once

#include <windows.h>

namespace tk::win32 {

// The answer to WM_GETOBJECT for the client object of the status line's window: the
// system's own object for the static control, read by screen readers as a status
// bar (ROLE_SYSTEM_STATUSBAR) whose value, as its name, is the text it shows.
LRESULT statusBarObject(HWND statusLine, WPARAM wParam);

}  // namespace tk::win32
