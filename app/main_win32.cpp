// The program entry on Windows: the same window as app/main.cpp, drawn with the
// Windows API instead of Qt.

#include "app/LoaderCommandLine.h"
#include "app/uMainForm.h"
#include "link/ComPort.h"
#include "options/ProgramArguments.h"
#include "record/OperationRecorder.h"
#include "record/RecordFolder.h"
#include "toolkit/Application.h"
#include "toolkit/win32/CommandLineBox.h"
#include "toolkit/win32/Win32Platform.h"

#include <windows.h>

#include <memory>
#include <sstream>
#include <string>

// The program's one link to the adapter. It exists, closed and with its defaults,
// before anything else, and lives until the process ends.
zenvar::TCOMPort AdapterPort;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    std::ostringstream out, err;
    if (auto status = loader::answerCommandLine(zenvar::programArguments(__argc, __argv), out, err,
                                                AdapterPort.InterfaceName, zenvar::HelpLayout::Box)) {
        tk::win32::showCommandLineAnswer(*status, out.str(), err.str(), "zenvar-loader");
        return *status;
    }
    // Every operation leaves a record for support, through the link the window is given.
    record::OperationRecorder recorder(AdapterPort, "zenvar-loader", record::defaultRecordFolder(),
                                       AdapterPort.InterfaceName);
    // Made once the application exists, but declared before the platform, so that it
    // outlives the windows that point at it.
    std::unique_ptr<TfUpdate> fUpdate;
    tk::Win32Platform platform;
    // The default error box is captioned with the executable's name without extension.
    tk::Application Application(platform, tk::Win32Platform::programName());

    fUpdate = std::make_unique<TfUpdate>(Application, recorder.link(), zenvar::sleepFor, &recorder,
                                         loader::interfaceHold(AdapterPort.InterfaceName));
    platform.windowFor(*fUpdate);
    Application.Run(*fUpdate);
    return 0;
}
