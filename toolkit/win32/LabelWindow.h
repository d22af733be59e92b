#pragma once

#include "toolkit/Controls.h"

#include <windows.h>

namespace tk::win32 {

// A label paints its whole area in its background colour and its text on one line,
// centred across the width, at the top; grey while disabled. It reads both from the
// model whenever it paints, so a change only needs to invalidate it. It is a system
// STATIC control underneath: accessibility reads its window text; the status line's
// as a status bar's.
HWND createLabelWindow(HWND parent, Label& label, int id);
// Tells screen readers that the label's text has changed and should be spoken: the
// text it shows, which is its window text.
void announce(HWND label);

// The colour of a TColor: clBtnFace is the system's button face.
COLORREF colorOf(TColor color);

}  // namespace tk::win32
