// The program entry on Windows: the same window as app/main.cpp, drawn with the
// Windows API instead of Qt.

#include "app/uMainForm.h"
#include "link/ComPort.h"
#include "toolkit/Application.h"
#include "toolkit/win32/Win32Platform.h"

#include <windows.h>

#include <memory>

// AdapterPort, the adapter link, is a namespace-scope object (link/ComPort.cpp): it
// already exists, closed and with its defaults, when the program starts, and nothing
// here ever destroys it.

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // On the heap: the window carries the 256 KiB image buffer. Declared before the
    // platform, so that it outlives the windows that point at it.
    std::unique_ptr<TfUpdate> fUpdate;
    tk::Win32Platform platform;
    // The default error box is captioned with the executable's name without extension.
    tk::Application Application(platform, tk::Win32Platform::programName());

    fUpdate = std::make_unique<TfUpdate>(Application);
    platform.windowFor(*fUpdate);
    Application.Run(*fUpdate);
    return 0;
}
