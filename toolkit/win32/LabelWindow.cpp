#include "toolkit/win32/LabelWindow.h"

#include "toolkit/LabelLook.h"
#include "toolkit/StatusLine.h"
#include "toolkit/win32/GdiText.h"
#include "toolkit/win32/SelfPainted.h"
#include "toolkit/win32/TailoredAccessible.h"
#include "toolkit/win32/WideText.h"

namespace tk::win32 {
namespace {

struct LabelState {
    Label& label;
    WNDPROC staticProcedure;  // the system's, for everything the label does not paint
    HFONT font = nullptr;     // set by WM_SETFONT; the form window owns it
};

LabelState* stateOf(HWND window)
{
    return reinterpret_cast<LabelState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// A cut of font narrow enough for text to fit width, or nothing when it fits as it
// is. The caller deletes the font.
HFONT narrowedToFit(HDC dc, HFONT font, const std::wstring& text, int width)
{
    const int stretch = fittingStretch(width, [&](int at) { return textWidthAt(dc, font, text, at); });
    return stretch == kNormalStretch ? nullptr : narrowed(dc, font, stretch);
}

void paint(HWND window, HDC dc, const LabelState& state)
{
    RECT area;
    GetClientRect(window, &area);

    const HBRUSH background = CreateSolidBrush(colorOf(state.label.color()));
    FillRect(dc, &area, background);
    DeleteObject(background);

    const HFONT font = state.font ? state.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const HGDIOBJ previousFont = SelectObject(dc, font);
    const std::wstring text = toWide(state.label.text());
    const HFONT fitted = narrowedToFit(dc, font, text, area.right - area.left);
    if (fitted)
        SelectObject(dc, fitted);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(state.label.enabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), int(text.size()), &area, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previousFont);
    if (fitted)
        DeleteObject(fitted);
}

LRESULT CALLBACK labelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    LabelState* state = stateOf(window);
    const WNDPROC staticProcedure = state->staticProcedure;
    if (const auto answer = answerSelfPainted(window, message, wParam, lParam, state->font,
                                              [&](HDC dc) { paint(window, dc, *state); }))
        return *answer;
    switch (message) {
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(staticProcedure));
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete state;
        return CallWindowProcW(staticProcedure, window, message, wParam, lParam);
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETOBJECT:
        if (LONG(lParam) == OBJID_CLIENT && dynamic_cast<StatusLine*>(&state->label) != nullptr)
            return statusBarObject(window, wParam);
        break;
    }
    return CallWindowProcW(staticProcedure, window, message, wParam, lParam);
}

}  // namespace

HWND createLabelWindow(HWND parent, Label& label, int id)
{
    // A system STATIC control, so that screen readers know it as static text (the
    // status line as a status bar) and name the control after it by its text; it
    // paints itself as our labels do.
    const HWND window = CreateWindowExW(0, L"STATIC", toWide(label.text()).c_str(),
                                        WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, parent,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                        nullptr);
    if (!window)
        return nullptr;
    auto* state = new LabelState{label, nullptr};
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    state->staticProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&labelProcedure)));
    return window;
}

void announce(HWND label)
{
    // The text is already the window's text (its accessible name); a live-region
    // change asks screen readers to speak it.
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, label, OBJID_CLIENT, CHILDID_SELF);
}

COLORREF colorOf(TColor color)
{
    if (const auto fixed = fixedColor(color))
        return RGB(fixed->red, fixed->green, fixed->blue);
    return GetSysColor(COLOR_BTNFACE);
}

}  // namespace tk::win32
