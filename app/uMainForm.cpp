#include "app/uMainForm.h"

#include "link/AdapterLink.h"
#include "update/Messages.h"
#include "update/Progress.h"

namespace {
const tk::FontDescription kWindowFont{"Tahoma", 11};
const tk::FontDescription kStatusFont{"MS Sans Serif", 13};
const tk::FontDescription kTitleFont{"MS Sans Serif", 21};
}  // namespace

TfUpdate::TfUpdate(tk::Application& application, zenvar::AdapterLink& link, zenvar::Pause pause,
                   record::OperationRecorder* recorder, HoldInterface holdInterface)
    : tk::Form(application, "ZenvarWiFi Firmware Loader", 510, 261, kWindowFont),
      zenvar::AdapterSession(link, *this, std::move(pause)),
      lbPrompt(application, "lbPrompt", {8, 160, 494, 35}, kStatusFont),
      Label1("Label1", {32, 80, 67, 13}, "Firmware File:"),
      Label2("Label2", {117, 9, 272, 25}, "ZenvarWiFi Firmware Loader", kTitleFont),
      Label4("Label4", {214, 40, 79, 25}, "Ver. 1.00", kTitleFont),
      ePGMFileName("ePGMFileName", {98, 76, 291, 21}, "", 0),
      btSelectPGMFile(application, "btSelectPGMFile", {395, 74, 69, 25}, "&Browse", 1),
      btPGMLoad(application, "btPGMLoad", {152, 217, 75, 25}, "&Update", 2),
      btVersion(application, "btVersion", {258, 217, 103, 25}, "Firmware &Version", 3),
      PGMOpenDialog(application, "PGMOpenDialog", "ZenvarWiFi Firmware File[*.ZNVF]|*.ZNVF", "ZNVF"),
      Label3("Label3", {32, 119, 56, 13}, "IP Address:"),
      eIPAddress("eIPAddress", {98, 116, 291, 21}, zenvar::kAdapterHost, 4),
      cbBroadcast("cbBroadcast", {395, 118, 100, 17}, "Broadcast", 5),
      holdInterface_(std::move(holdInterface)),
      recorder_(recorder)
{
    for (tk::Control* control : std::initializer_list<tk::Control*>{
             &lbPrompt, &Label1, &Label2, &Label4, &ePGMFileName, &btSelectPGMFile, &btPGMLoad, &btVersion,
             &Label3, &eIPAddress, &cbBroadcast})
        declare(*control);

    // What a screen reader says for each box.
    Label1.setFocusControl(ePGMFileName);
    Label3.setFocusControl(eIPAddress);

    btPGMLoad.setEnabled(false);
    ePGMFileName.OnChange = [this] { ePGMFileNameChange(&ePGMFileName); };
    btSelectPGMFile.OnClick = operation(&TfUpdate::btSelectPGMFileClick, btSelectPGMFile);
    btPGMLoad.OnClick = operation(&TfUpdate::btPGMLoadClick, btPGMLoad, "update");
    btVersion.OnClick = operation(&TfUpdate::btVersionClick, btVersion, "version");
}

std::function<void()> TfUpdate::operation(void (TfUpdate::*handler)(tk::Control*), tk::Control& sender,
                                          const char* recordedAs)
{
    // The closure keeps this and a reference to the sender, both of which must outlive the
    // button's OnClick; here the sender is a member of the same window.
    return [this, handler, &sender, recordedAs] {
        // The operations let pending messages through (at the end of detection, after
        // every block), and the update disables the buttons only after detection: a
        // second click of a double click, or a key pressed twice, would start another
        // operation inside the running one. Such a request is dropped.
        if (operationRunning_)
            return;
        // Set before the record and the handler, since either a message let through or a nested
        // click must already find it true.
        operationRunning_ = true;
        if (recordedAs != nullptr)
            startRecord(recordedAs);
        try {
            (this->*handler)(&sender);
        } catch (const std::exception& error) {
            // The toolkit shows the error in a box once it has left the handler.
            finishRecord(error.what());
            // Each way out clears the flag; if it stayed true after an exception, every later
            // click would be dropped.
            operationRunning_ = false;
            throw;
        } catch (...) {
            finishRecord("an unknown error");
            operationRunning_ = false;
            throw;
        }
        finishRecord("");
        operationRunning_ = false;
    };
}

std::optional<net::InterfaceLock> TfUpdate::holdInterface() const
{
    if (!holdInterface_)
        return std::nullopt;
    return holdInterface_();
}

void TfUpdate::showError(const std::string& text)
{
    // Both are saved before the box opens, because btPGMLoadClick clears the status line after the
    // box and finishRecord runs later still.
    boxText_ = text;
    statusAtBox_ = lbPrompt.text();
    application().ShowErrorBox(text);
}

void TfUpdate::startRecord(const char* operation)
{
    if (recorder_ == nullptr)
        return;
    record::RecordHeader header;
    header.operation = operation;
    header.target = cbBroadcast.checked() ? std::string("broadcast ") + zenvar::kBroadcastHost : eIPAddress.text();
    if (header.operation == "update")
        header.imagePath = ePGMFileName.text();
    // Leftovers of the previous operation are cleared, or a successful run after a failed one
    // would be recorded with the old box.
    recordOutcome_.clear();
    boxText_.clear();
    statusAtBox_.clear();
    recorder_->start(header);
}

void TfUpdate::finishRecord(const std::string& raisedError)
{
    if (recorder_ == nullptr)
        return;
    // What the user saw: the box over the status line as it stood then, or the line.
    record::RecordOutcome outcome;
    // An exception outranks whatever outcome word the handler had already set.
    if (!raisedError.empty()) {
        outcome.outcome = "system-error";
        outcome.box = raisedError;
        outcome.statusLine = lbPrompt.text();
    } else {
        outcome.outcome = recordOutcome_;
        outcome.box = boxText_;
        // After a failed transfer the line itself is already blank, so the copy taken at the box
        // is used; without a box, the line still shows the result.
        outcome.statusLine = boxText_.empty() ? lbPrompt.text() : statusAtBox_;
    }
    recorder_->finish(outcome);
}

void TfUpdate::btSelectPGMFileClick(tk::Control*)
{
    PGMOpenDialog.Execute();
    ePGMFileName.setText(PGMOpenDialog.fileName());
}

void TfUpdate::ePGMFileNameChange(tk::Control*)
{
    // Only emptiness is checked here; whether the file exists or is a valid image is not.
    btPGMLoad.setEnabled(!ePGMFileName.text().empty());
}

// Called directly by the version query, but by the update only through inputsLocked.
void TfUpdate::DisableControls()
{
    // The address box and Broadcast stay enabled, but keys pressed meanwhile must
    // not land in them.
    parkFocus();
    btPGMLoad.setEnabled(false);
    btVersion.setEnabled(false);
    btSelectPGMFile.setEnabled(false);
    ePGMFileName.setEnabled(false);
}

void TfUpdate::EnableControls()
{
    // Update stays disabled when no file is chosen, as after a version query with an empty path
    // box.
    if (!ePGMFileName.text().empty())
        btPGMLoad.setEnabled(true);
    btVersion.setEnabled(true);
    btSelectPGMFile.setEnabled(true);
    ePGMFileName.setEnabled(true);
    restoreFocus();
}

std::string TfUpdate::destination() const
{
    return cbBroadcast.checked() ? zenvar::kBroadcastHost : eIPAddress.text();
}

void TfUpdate::detectionStarted()
{
    lbPrompt.setText(zenvar::kTryingToConnect);
}

void TfUpdate::detectionEnded()
{
    // Messages are processed at once so that the cleared line can be painted before the session
    // continues on this same thread.
    lbPrompt.setText("");
    application().ProcessMessages();
}

void TfUpdate::inputsLocked()
{
    DisableControls();
    // Tells the scope guard in btPGMLoadClick that there are inputs to enable again; an update
    // that ends before this point leaves them untouched.
    inputsLocked_ = true;
}

void TfUpdate::blockConfirmed(const zenvar::TransferProgress& progress)
{
    lbPrompt.setProgressText(zenvar::progressText(progress.percent, progress.controller));
    application().ProcessMessages();
}

void TfUpdate::checksumWrong()
{
    // The text stays in the line, and btPGMLoadClick turns a non-empty line red when the transfer
    // has failed.
    lbPrompt.setText(zenvar::kChecksumError);
}
