/*
 * Shows a finished command line's result in a modal box, returning once the user dismisses it.
 */
#include "toolkit/win32/CommandLineBox.h"

#include "toolkit/win32/WideText.h"

#include <windows.h>

namespace tk::win32 {

void showCommandLineAnswer(int status, const std::string& out, const std::string& err, const std::string& program)
{
    // Any nonzero status picks err and drops out; the toWide temporaries live until MessageBoxW
    // returns.
    MessageBoxW(nullptr, toWide(status == 0 ? out : err).c_str(), toWide(program).c_str(),
                MB_OK | (status == 0 ? MB_ICONINFORMATION : MB_ICONERROR));
}

}  // namespace tk::win32
