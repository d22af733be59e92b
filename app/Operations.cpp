// The two operations behind the lower buttons: the firmware version query and the
// update. The protocol library does the work; the window turns what it found into
// texts, colours and boxes.

#include "app/uMainForm.h"
#include "update/Messages.h"
#include "update/OnScopeExit.h"

using zenvar::UpdateOutcome;

void TfUpdate::btVersionClick(tk::Control*)
{
    const auto held = holdInterface();
    DisableControls();
    lbPrompt.setColor(tk::clBtnFace);
    zenvar::OnScopeExit enable([this] { EnableControls(); });
    lbPrompt.setText("");
    if (ConnectAdapter(destination())) {
        lbPrompt.setText(ControllerVersion());
        recordOutcome_ = "version";
    } else {
        recordOutcome_ = "no-adapter";
        showError(zenvar::kCannotConnect);
    }
}

void TfUpdate::btPGMLoadClick(tk::Control*)
{
    const auto held = holdInterface();
    lbPrompt.setText("");
    lbPrompt.setColor(tk::clBtnFace);
    // The inputs come back after the outcome has been shown, on every way out.
    inputsLocked_ = false;
    zenvar::OnScopeExit enable([this] {
        if (inputsLocked_)
            EnableControls();
    });

    const UpdateOutcome outcome = Update(ePGMFileName.text(), destination());
    recordOutcome_ = zenvar::outcomeWord(outcome);
    switch (outcome) {
    case UpdateOutcome::Completed:
        lbPrompt.setText(zenvar::kUpdateComplete);
        lbPrompt.setColor(tk::clLime);
        break;
    case UpdateOutcome::TransferFailed:
        // Red under the box only when the line tells how far the transfer came.
        if (!lbPrompt.text().empty())
            lbPrompt.setColor(tk::clRed);
        showError(zenvar::kUpdateFailed);
        lbPrompt.setColor(tk::clBtnFace);
        lbPrompt.setText("");
        break;
    default:
        showError(zenvar::outcomeMessage(outcome));
        break;
    }
}
