#pragma once

#include "toolkit/Controls.h"

#include <windows.h>

namespace tk::win32 {

// A label paints its whole area in its background colour and its text on one line,
// centred across the width, at the top; grey while disabled. It reads both from the
// model whenever it paints, so a change only needs to invalidate it.
HWND createLabelWindow(HWND parent, Label& label, int id);

// The colour of a TColor: clBtnFace is the system's button face.
COLORREF colorOf(TColor color);

}  // namespace tk::win32
