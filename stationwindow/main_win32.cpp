// The program entry on Windows: the same window as stationwindow/main.cpp, drawn
// with the Windows API instead of Qt.

#include "record/RecordFolder.h"
#include "stationwindow/NetworkPlaces.h"
#include "stationwindow/StationWindow.h"
#include "toolkit/Application.h"
#include "toolkit/win32/Win32Platform.h"

#include <windows.h>

#include <memory>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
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
