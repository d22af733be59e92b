/*
 * Builds the system's progress bar and subclasses it, so that a request for its client object gets
 * a tailored accessible object while other messages go on to the control. The window that names
 * the bar travels as the subclass's reference data, and the value is read from the bar at each
 * query.
 */
#include "toolkit/win32/ProgressBarWindow.h"

#include "toolkit/win32/TailoredAccessible.h"

#include <commctrl.h>
#include <oleacc.h>

#include <string>

namespace tk::win32 {
namespace {

void registerProgressClassOnce()
{
    static const bool registered = [] {
        INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS};
        return InitCommonControlsEx(&classes) != FALSE;
    }();
    (void)registered;
}

std::wstring percentOf(HWND bar)
{
    return std::to_wstring(SendMessageW(bar, PBM_GETPOS, 0, 0)) + L"%";
}

// Wine's accessibility knows no progress bar: it reads one as a plain client without
// name or value. The role, name and value are therefore given here, the same on either.
LRESULT CALLBACK progressBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR label) noexcept
{
    switch (message) {
    case WM_GETOBJECT:
        // OBJID_CLIENT is a negative 32-bit number; the cast drops the upper half of a 64-bit
        // lParam, so the comparison holds however the id was extended.
        if (LONG(lParam) == OBJID_CLIENT)
            return tailoredObject(window, wParam, {ROLE_SYSTEM_PROGRESSBAR, percentOf, reinterpret_cast<HWND>(label)});
        break;
    case WM_NCDESTROY:
        // The subclass must come off before the window is gone; DefSubclassProc below still passes
        // the message on.
        RemoveWindowSubclass(window, &progressBarProcedure, 0);
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

HWND createProgressBarWindow(HWND parent, HWND label, int id)
{
    registerProgressClassOnce();
    const HWND window = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                        nullptr);
    if (!window)
        return nullptr;
    // With this range the position is already the percentage that percentOf reads.
    SendMessageW(window, PBM_SETRANGE32, 0, 100);
    SetWindowSubclass(window, &progressBarProcedure, 0, reinterpret_cast<DWORD_PTR>(label));
    return window;
}

}  // namespace tk::win32
