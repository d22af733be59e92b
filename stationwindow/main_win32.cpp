// The program entry on Windows: the same window as stationwindow/main.cpp, drawn
// with the Windows API instead of Qt.

#include "options/ProgramArguments.h"
#include "record/RecordFolder.h"
#include "stationwindow/NetworkPlaces.h"
#include "stationwindow/StationCommandLine.h"
#include "stationwindow/StationWindow.h"
#include "toolkit/Application.h"
#include "toolkit/win32/WideText.h"
#include "toolkit/win32/Win32Platform.h"

#include <windows.h>

#include <memory>
#include <sstream>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // A window program has no console: what the command line asks for, or what is
    // wrong with it, is told in a message box.
    std::ostringstream out, err;
    if (auto status = stationwindow::answerCommandLine(zenvar::programArguments(__argc, __argv), out, err,
                                                       zenvar::HelpLayout::Box)) {
        const std::string text = *status == 0 ? out.str() : err.str();
        ::MessageBoxW(nullptr, tk::win32::toWide(text).c_str(), L"zenvar-station",
                      MB_OK | (*status == 0 ? MB_ICONINFORMATION : MB_ICONERROR));
        return *status;
    }
    // Declared before the platform, so that it outlives the windows that point at it.
    std::unique_ptr<stationwindow::StationWindow> window;
    tk::Win32Platform platform;
    tk::Application application(platform, tk::Win32Platform::programName());
    stationwindow::NetworkPlaces places([&window](const std::string& reason) { window->recordsNotKept(reason); });

    window = std::make_unique<stationwindow::StationWindow>(application, places, record::defaultRecordFolder());
    platform.windowFor(*window);
    application.Run(*window);
    // The line's threads post to the platform: they end before it does.
    window->endLine();
    return 0;
}
