/*
 * Creates GDI fonts and measures text in them, at normal width or in a narrowed cut that lasts for
 * one measurement. Whatever is selected into the caller's device context is swapped back before
 * returning.
 */
#include "toolkit/win32/GdiText.h"

#include "toolkit/LabelLook.h"

#include <algorithm>

namespace tk::win32 {

HFONT makeFont(const std::wstring& family, int pixelHeight, bool bold)
{
    // A negative height asks for the character height rather than the cell's.
    return CreateFontW(-pixelHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       family.c_str());
}

HFONT narrowed(HDC dc, HFONT font, int stretch)
{
    LOGFONTW narrow{};
    GetObjectW(font, sizeof narrow, &narrow);
    const HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    // lfWidth 0 would make GDI choose the width itself, hence the floor of 1: an average width of
    // 7 at 80 per cent gives 6, while 1 at 40 rounds to 0 and becomes 1.
    narrow.lfWidth = std::max(1, MulDiv(int(metrics.tmAveCharWidth), stretch, 100));
    return CreateFontIndirectW(&narrow);
}

int textWidth(HDC dc, HFONT font, const std::wstring& text)
{
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    SelectObject(dc, previous);
    return int(extent.cx);
}

int textWidthAt(HDC dc, HFONT font, const std::wstring& text, int stretch)
{
    if (stretch == kNormalStretch)
        return textWidth(dc, font, text);
    const HFONT cut = narrowed(dc, font, stretch);
    const int width = textWidth(dc, cut, text);
    // textWidth has already deselected the cut, so it can be deleted here.
    DeleteObject(cut);
    return width;
}

}  // namespace tk::win32
