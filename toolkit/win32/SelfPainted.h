#pragma once

#include <windows.h>

#include <functional>
#include <optional>

namespace tk::win32 {

// The messages every control that paints each of its pixels itself answers alike:
// WM_SETFONT and WM_GETFONT keep font (which the form window owns), WM_PAINT and
// WM_PRINTCLIENT (a picture, as PrintWindow takes it) call paint, and there is no
// background to erase. The answer, or nothing for a message left to the control.
std::optional<LRESULT> answerSelfPainted(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HFONT& font,
                                         const std::function<void(HDC dc)>& paint);

}  // namespace tk::win32
