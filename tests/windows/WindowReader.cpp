// window-reader TITLE: what a screen reader reads through MSAA of the window titled
// TITLE: each control whose accessible object is not invisible, in the window's
// order, a line each: role, name and value parted by tabs, in UTF-8. The end-to-end
// tests run it under Wine beside the Windows program, in that program's prefix, to
// read the program's window.

#include "ReadAloud.h"
#include "toolkit/win32/WideText.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

BOOL CALLBACK tellTitle(HWND window, LPARAM)
{
    wchar_t title[256] = L"";
    GetWindowTextW(window, title, 256);
    std::cerr << "  \"" << tk::win32::toUtf8(title) << "\"\n";
    return TRUE;
}

BOOL CALLBACK collect(HWND control, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(control);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: window-reader TITLE\n";
        return 2;
    }
    const HWND window = FindWindowW(nullptr, tk::win32::toWide(argv[1]).c_str());
    if (!window) {
        std::cerr << "window-reader: no window titled " << argv[1] << "; there are:\n";
        EnumWindows(tellTitle, 0);
        return 2;
    }
    CoInitialize(nullptr);
    std::vector<HWND> controls;
    EnumChildWindows(window, collect, reinterpret_cast<LPARAM>(&controls));
    try {
        for (const HWND control : controls) {
            // As a screen reader does: what MSAA says is invisible is not read.
            if (accessibleState(control) & STATE_SYSTEM_INVISIBLE)
                continue;
            const Heard heard = readAloud(control);
            std::cout << heard.role << '\t' << tk::win32::toUtf8(heard.name) << '\t' << tk::win32::toUtf8(heard.value) << '\n';
        }
    } catch (const std::exception& error) {
        std::cerr << "window-reader: " << error.what() << "\n";
        return 1;
    }
    std::cout.flush();
    CoUninitialize();
    return 0;
}
