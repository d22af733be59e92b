#pragma once

#include "toolkit/Tile.h"

#include <windows.h>

#include <string>

namespace tk::win32 {

// A tile paints itself at the sizes tileParts gives for its logical size, scaled to
// the window's DPI, in the family of the font it is given; its symbol in the first
// of kSymbolFamilies that has it. It reads the model whenever it paints. Screen
// readers read it as one grouping named by its heading and described by the rest.
HWND createTileWindow(HWND parent, Tile& tile, int id);
// After a change of the model: repaints, and tells screen readers of a new name or
// description.
void tileChanged(HWND tileWindow);

// Segoe UI Symbol on Windows; DejaVu Sans, the desktop's, under Wine.
inline constexpr const wchar_t* kSymbolFamilies[] = {L"Segoe UI Symbol", L"DejaVu Sans"};
// The first of kSymbolFamilies whose font on dc draws every character of symbol;
// empty when none does.
std::wstring symbolFamilyFor(HDC dc, const std::wstring& symbol);

}  // namespace tk::win32
