// The firmware version query behind "Firmware Version".

#include "app/uMainForm.h"
#include "update/DeviceType.h"

void TfUpdate::btVersionClick(tk::Control*)
{
    DisableControls();
    lbPrompt.setColor(tk::clBtnFace);
    try {
        lbPrompt.setText("");
        if (ConnectAdapter()) {
            // The version is read straight from Response, so this must come before any further
            // command.
            lbPrompt.setText(MCInBootloaderStatus
                                 ? "Version information is not available, but MC is ready for updating."
                                 : versionText(Response.data()));
        }
    } catch (...) {
        // Enables the controls again before passing the error on; otherwise the window would stay
        // locked.
        EnableControls();
        throw;
    }
    EnableControls();
}
