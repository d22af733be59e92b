/*
 * Answers the font and painting messages of a window that draws itself through the caller's paint
 * function; an empty result leaves the message to the caller.
 */
#include "toolkit/win32/SelfPainted.h"

namespace tk::win32 {

std::optional<LRESULT> answerSelfPainted(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HFONT& font,
                                         const std::function<void(HDC dc)>& paint)
{
    switch (message) {
    case WM_SETFONT:
        font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font);
    case WM_ERASEBKGND:
        // Nonzero reports the background as erased, so paint has to cover the whole area itself.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT area;
        const HDC dc = BeginPaint(window, &area);
        paint(dc);
        EndPaint(window, &area);
        return 0;
    }
    case WM_PRINTCLIENT:
        paint(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    return std::nullopt;
}

}  // namespace tk::win32
