#include "sim/StopRequest.h"

#include <windows.h>

namespace sim {
namespace {

HANDLE stopRequested = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    SetEvent(stopRequested);
    // Windows ends the process as soon as the handler returns from a closing
    // console; waiting here lets main write the image and the log first.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void prepareForStopRequest()
{
    stopRequested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void waitForStopRequest()
{
    WaitForSingleObject(stopRequested, INFINITE);
}

}  // namespace sim
