#include "toolkit/win32/TileWindow.h"

#include "toolkit/TileLayout.h"
#include "toolkit/win32/GdiText.h"
#include "toolkit/win32/SelfPainted.h"
#include "toolkit/win32/TailoredAccessible.h"
#include "toolkit/win32/WideText.h"

#include <oleacc.h>

#include <algorithm>
#include <vector>

namespace tk::win32 {
namespace {

constexpr wchar_t kClassName[] = L"ZenvarTile";

struct TileState {
    Tile& tile;
    HFONT font = nullptr;  // set by WM_SETFONT, for its family; the form window owns it
    // What screen readers were last told of.
    std::string name;
    std::string description;
};

TileState* stateOf(HWND window)
{
    return reinterpret_cast<TileState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

COLORREF toColorRef(const Rgb& rgb)
{
    return RGB(rgb.red, rgb.green, rgb.blue);
}

void fill(HDC dc, RECT area, COLORREF color)
{
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

RECT toRect(const Bounds& bounds)
{
    return {bounds.left, bounds.top, bounds.left + bounds.width, bounds.top + bounds.height};
}

// tileParts of the tile's logical size, in the window's pixels.
TileParts partsAt(int width, int height, UINT dpi)
{
    auto logical = [dpi](int value) { return MulDiv(value, USER_DEFAULT_SCREEN_DPI, int(dpi)); };
    auto scaled = [dpi](int value) { return MulDiv(value, int(dpi), USER_DEFAULT_SCREEN_DPI); };
    auto scaledBounds = [&](const Bounds& b) {
        return Bounds{scaled(b.left), scaled(b.top), scaled(b.width), scaled(b.height)};
    };
    TileParts parts = tileParts(logical(width), logical(height));
    parts.frame = std::max(1, scaled(parts.frame));
    for (TextBand* band : {&parts.heading, &parts.state, &parts.detail}) {
        band->bounds = scaledBounds(band->bounds);
        band->pixelHeight = scaled(band->pixelHeight);
    }
    parts.bar = scaledBounds(parts.bar);
    return parts;
}

// One line of the tile: lead (a symbol, in its own family) and words centred in the
// band, the words narrowed, and cut with an ellipsis when even that is too little.
void paintLine(HDC dc, const TextBand& band, const std::wstring& family, bool bold, const std::wstring& lead,
               const std::wstring& words)
{
    const HFONT font = makeFont(family, band.pixelHeight, bold);
    HFONT leadFont = nullptr;
    int leadWidth = 0;
    if (!lead.empty()) {
        const std::wstring leadFamily = symbolFamilyFor(dc, lead);
        leadFont = makeFont(leadFamily.empty() ? family : leadFamily, band.pixelHeight, bold);
        leadWidth = textWidth(dc, leadFont, lead) + textWidth(dc, font, L" ");
    }
    const FittedLine fitted =
        fitLine(band.bounds.width, leadWidth, [&](int stretch) { return textWidthAt(dc, font, words, stretch); });
    const HFONT wordsFont = fitted.stretch == kNormalStretch ? nullptr : narrowed(dc, font, fitted.stretch);
    RECT area = toRect(band.bounds);
    area.left += fitted.left;
    const UINT flags = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    const HGDIOBJ previous = SelectObject(dc, font);
    if (leadFont) {
        SelectObject(dc, leadFont);
        RECT leadArea{area.left, area.top, area.left + leadWidth, area.bottom};
        DrawTextW(dc, lead.c_str(), int(lead.size()), &leadArea, flags);
    }
    SelectObject(dc, wordsFont ? wordsFont : font);
    RECT wordsArea{area.left + leadWidth, area.top, area.left + leadWidth + fitted.wordsRoom, area.bottom};
    DrawTextW(dc, words.c_str(), int(words.size()), &wordsArea, flags | DT_END_ELLIPSIS);
    SelectObject(dc, previous);
    for (const HFONT made : {font, leadFont, wordsFont}) {
        if (made)
            DeleteObject(made);
    }
}

void paint(HWND window, HDC dc, const TileState& state)
{
    RECT area;
    GetClientRect(window, &area);
    const Tile& tile = state.tile;
    const TileParts parts = partsAt(area.right, area.bottom, GetDpiForWindow(window));
    const TileColors colors = tileColors(tile.look());
    const COLORREF background = toColorRef(colors.background), foreground = toColorRef(colors.foreground);

    fill(dc, area, foreground);
    fill(dc, {parts.frame, parts.frame, area.right - parts.frame, area.bottom - parts.frame}, background);

    LOGFONTW given{};
    if (state.font)
        GetObjectW(state.font, sizeof given, &given);
    const std::wstring family = state.font ? given.lfFaceName : L"Tahoma";
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, foreground);
    paintLine(dc, parts.heading, family, true, L"", toWide(tile.heading()));
    paintLine(dc, parts.state, family, true, toWide(tileSymbol(tile.look())), toWide(tile.words()));
    paintLine(dc, parts.detail, family, false, L"", toWide(tile.detail()));

    // The bar: a frame, filled from the left as far as the progress goes.
    const int line = std::max(1, parts.frame / 2);
    RECT bar = toRect(parts.bar);
    fill(dc, bar, foreground);
    InflateRect(&bar, -line, -line);
    fill(dc, bar, background);
    bar.right = bar.left + (bar.right - bar.left) * tile.progress() / 100;
    fill(dc, bar, foreground);
}

std::wstring nameOf(HWND window)
{
    const TileState* state = stateOf(window);
    return state ? toWide(state->tile.heading()) : L"";
}

std::wstring descriptionOf(HWND window)
{
    const TileState* state = stateOf(window);
    return state ? toWide(state->tile.description()) : L"";
}

LRESULT CALLBACK tileProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    TileState* state = stateOf(window);
    if (!state)
        return DefWindowProcW(window, message, wParam, lParam);
    if (const auto answer = answerSelfPainted(window, message, wParam, lParam, state->font,
                                              [&](HDC dc) { paint(window, dc, *state); }))
        return *answer;
    switch (message) {
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete state;
        break;
    case WM_SIZE:
        InvalidateRect(window, nullptr, FALSE);  // every part moves with the size
        return 0;
    case WM_GETOBJECT:
        if (LONG(lParam) == OBJID_CLIENT)
            return tailoredObject(window, wParam,
                                  {ROLE_SYSTEM_GROUPING, [](HWND) { return std::wstring(); }, nullptr, nameOf,
                                   descriptionOf});
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerClassOnce()
{
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &tileProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
        windowClass.lpszClassName = kClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

}  // namespace

HWND createTileWindow(HWND parent, Tile& tile, int id)
{
    registerClassOnce();
    const HWND window = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                        nullptr);
    if (!window)
        return nullptr;
    auto* state = new TileState{tile, nullptr, tile.heading(), tile.description()};
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    return window;
}

void tileChanged(HWND tileWindow)
{
    TileState* state = stateOf(tileWindow);
    if (!state)
        return;
    InvalidateRect(tileWindow, nullptr, FALSE);
    if (state->name != state->tile.heading()) {
        state->name = state->tile.heading();
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, tileWindow, OBJID_CLIENT, CHILDID_SELF);
    }
    if (state->description != state->tile.description()) {
        state->description = state->tile.description();
        NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, tileWindow, OBJID_CLIENT, CHILDID_SELF);
    }
}

std::wstring symbolFamilyFor(HDC dc, const std::wstring& symbol)
{
    for (const wchar_t* family : kSymbolFamilies) {
        const HFONT font = makeFont(family, 32, false);
        const HGDIOBJ previous = SelectObject(dc, font);
        std::vector<WORD> glyphs(symbol.size());
        const bool drawsAll = GetGlyphIndicesW(dc, symbol.c_str(), int(symbol.size()), glyphs.data(),
                                               GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR &&
                              std::find(glyphs.begin(), glyphs.end(), WORD(0xFFFF)) == glyphs.end();
        SelectObject(dc, previous);
        DeleteObject(font);
        if (drawsAll)
            return family;
    }
    return {};
}

}  // namespace tk::win32
