#include "WindowProbe.h"

#include "ReadAloud.h"

#include <stdexcept>

WindowTest::~WindowTest()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

RECT clientRect(HWND parent, HWND child)
{
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

HWND controlAt(HWND window, const tk::Bounds& bounds)
{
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
    SelectObject(dc, previous);
    // Every pixel in one call, top row first, as 0x00RRGGBB.
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = picture.width;
    format.bmiHeader.biHeight = -picture.height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> rows(std::size_t(picture.width) * std::size_t(picture.height));
    GetDIBits(dc, bitmap, 0, UINT(picture.height), rows.data(), &format, DIB_RGB_COLORS);
    for (const DWORD pixel : rows)
        picture.pixels.push_back(RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF));
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return picture;
}

namespace {

// The control's client object, released by the caller; raises std::runtime_error
// when it gives none.
IAccessible* clientObjectOf(HWND control)
{
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, DWORD(OBJID_CLIENT), kIAccessible,
                                          reinterpret_cast<void**>(&accessible))) ||
        !accessible)
        throw std::runtime_error("no accessible object");
    return accessible;
}

VARIANT self()
{
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = CHILDID_SELF;
    return child;
}

}  // namespace

long accessibleState(HWND control)
{
    IAccessible* accessible = clientObjectOf(control);
    VARIANT state;
    VariantInit(&state);
    const HRESULT got = accessible->get_accState(self(), &state);
    accessible->Release();
    if (FAILED(got) || state.vt != VT_I4)
        throw std::runtime_error("no state");
    return state.lVal;
}

std::wstring accessibleDescription(HWND control)
{
    IAccessible* accessible = clientObjectOf(control);
    BSTR text = nullptr;
    std::wstring description;
    if (accessible->get_accDescription(self(), &text) == S_OK && text) {
        description = text;
        SysFreeString(text);
    }
    accessible->Release();
    return description;
}
