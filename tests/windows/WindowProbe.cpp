/*
 * Finds a form's child windows by position, measures them in the form's own coordinates and reads
 * back what they paint, so that tests can compare real windows with the layout and colours
 * expected.
 */
#include "WindowProbe.h"

WindowTest::~WindowTest()
{
    MSG message;
    // PM_REMOVE takes messages out undispatched, WM_QUIT included.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

RECT clientRect(HWND parent, HWND child)
{
    RECT rect;
    GetWindowRect(child, &rect);
    // Two points, so both corners are mapped.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

HWND controlAt(HWND window, const tk::Bounds& bounds)
{
    // CWP_ALL also finds hidden and disabled children.
    return ChildWindowFromPointEx(window, POINT{bounds.left, bounds.top}, CWP_ALL);
}

Picture paintOf(HWND control)
{
    RECT area;
    GetClientRect(control, &area);
    Picture picture{area.right, area.bottom, {}};
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, picture.width, picture.height);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // GetDIBits needs the bitmap deselected.
    SelectObject(dc, previous);
    // Every pixel in one call, top row first, as 0x00RRGGBB.
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = picture.width;
    // A negative height asks for rows from the top down.
    format.bmiHeader.biHeight = -picture.height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> rows(std::size_t(picture.width) * std::size_t(picture.height));
    GetDIBits(dc, bitmap, 0, UINT(picture.height), rows.data(), &format, DIB_RGB_COLORS);
    // COLORREF keeps red lowest, so 0x00123456 becomes 0x00563412.
    for (const DWORD pixel : rows)
        picture.pixels.push_back(RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF));
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return picture;
}
