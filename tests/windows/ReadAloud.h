#pragma once

// What a screen reader reads of a control through the system's accessibility (MSAA):
// its client object's role, name and value. Shared by the binding's tests and
// window-reader.exe, which reads another program's window.

#include <windows.h>
#include <oleacc.h>

#include <ostream>
#include <string>

// IAccessible's id, spelled out: the one mingw-w64's import libraries supply is not it.
inline const IID kIAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

struct Heard {
    long role = 0;
    std::wstring name;
    std::wstring value;
    bool operator==(const Heard&) const = default;
};

// Raises std::runtime_error when the control gives no accessible object.
Heard readAloud(HWND control);
// The state of the control's client object (STATE_SYSTEM_INVISIBLE, ...); raises as
// readAloud does.
long accessibleState(HWND control);
// Its description; empty when it gives none.
std::wstring accessibleDescription(HWND control);

// For test messages: the role, the name and the value (ASCII).
void PrintTo(const Heard& heard, std::ostream* out);
