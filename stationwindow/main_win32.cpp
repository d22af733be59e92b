// The program entry on Windows: the same window as stationwindow/main.cpp, drawn
// with the Windows API instead of Qt.

#include "options/ProgramArguments.h"
#include "stationwindow/RunStation.h"
#include "stationwindow/StationCommandLine.h"
#include "toolkit/Application.h"
#include "toolkit/win32/CommandLineBox.h"
#include "toolkit/win32/Win32Platform.h"

#include <windows.h>

#include <memory>
#include <sstream>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    std::ostringstream out, err;
    if (auto status = stationwindow::answerCommandLine(zenvar::programArguments(__argc, __argv), out, err,
                                                       zenvar::HelpLayout::Box)) {
        tk::win32::showCommandLineAnswer(*status, out.str(), err.str(), "zenvar-station");
        return *status;
    }
    // Declared before the platform, so that it outlives the windows that point at it.
    std::unique_ptr<stationwindow::StationWindow> window;
    tk::Win32Platform platform;
    tk::Application application(platform, tk::Win32Platform::programName());
    stationwindow::runStation(application, window, [&platform](tk::Form& form) { platform.windowFor(form); });
    return 0;
}
