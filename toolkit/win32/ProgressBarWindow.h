#pragma once

#include <windows.h>

namespace tk::win32 {

// The system's progress bar (PROGRESS_CLASS) from 0 to 100. Screen readers read it
// as a progress bar named by the text of label (the static text that names it; none:
// no name) with its position as its value, "47%".
HWND createProgressBarWindow(HWND parent, HWND label, int id);

}  // namespace tk::win32
