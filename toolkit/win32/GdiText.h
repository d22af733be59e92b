#pragma once

#include <windows.h>

#include <string>

namespace tk::win32 {

// family at pixelHeight, the height of its characters as Qt's pixel size is. The
// caller deletes it.
HFONT makeFont(const std::wstring& family, int pixelHeight, bool bold = false);
// A cut of font at stretch per cent of its normal width. The caller deletes it.
HFONT narrowed(HDC dc, HFONT font, int stretch);
// How wide text is drawn in font, in the device's pixels.
int textWidth(HDC dc, HFONT font, const std::wstring& text);
// The same in the cut of font at stretch per cent of its normal width.
int textWidthAt(HDC dc, HFONT font, const std::wstring& text, int stretch);

}  // namespace tk::win32
