#pragma once

// What the Windows binding's tests look at in a window under Wine: where a control
// sits, what it paints and what state its accessible object reports.

#include "toolkit/Controls.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

// Every window posts the quit message when it goes; one left in the queue would end
// the next test's message loop at once.
struct WindowTest : ::testing::Test {
    ~WindowTest() override;
};

// child's window rectangle in parent's client coordinates.
RECT clientRect(HWND parent, HWND child);
// The control whose top-left pixel is at bounds.
HWND controlAt(HWND window, const tk::Bounds& bounds);

struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    COLORREF at(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
};

// What a control paints, taken through WM_PRINTCLIENT into a bitmap of its size.
Picture paintOf(HWND control);
