#pragma once

#include "link/AdapterLink.h"
#include "net/InterfaceLock.h"
#include "record/OperationRecorder.h"
#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "toolkit/Form.h"
#include "toolkit/OpenDialog.h"
#include "toolkit/StatusLine.h"
#include "update/AdapterSession.h"
#include "update/Pause.h"
#include "update/SessionObserver.h"

#include <functional>
#include <optional>
#include <string>

// The main window: its controls and handlers. The adapter protocol's state and steps
// (DataBuffer, CmdStr, Response, MCInBootloaderStatus, SimpleBusMode; SendCommand,
// StripEcho, ExchangeCommand, ConnectAdapter, ProgramFirmware) are the window's own
// private members, carried out by the protocol library over the link the window is
// given; the window hears of their progress as their observer.
class TfUpdate : public tk::Form, private zenvar::SessionObserver, private zenvar::AdapterSession {
public:
    // The lock that a version query or an update holds while it runs, when the
    // window talks through one interface; raises net::InterfaceInUse while another
    // of our programs talks through it, which the window's error box then tells.
    using HoldInterface = std::function<net::InterfaceLock()>;

    // With a recorder, link is the recorder's link, and every version query and
    // update leaves a record. Without holdInterface the operations hold no lock.
    TfUpdate(tk::Application& application, zenvar::AdapterLink& link, zenvar::Pause pause = zenvar::sleepFor,
             record::OperationRecorder* recorder = nullptr, HoldInterface holdInterface = {});

    // Controls, in the order the window declares them.
    tk::StatusLine lbPrompt;
    tk::Label Label1;
    tk::Label Label2;
    tk::Label Label4;
    tk::Edit ePGMFileName;
    tk::Button btSelectPGMFile;
    tk::Button btPGMLoad;
    tk::Button btVersion;
    tk::OpenDialog PGMOpenDialog;
    tk::Label Label3;
    tk::Edit eIPAddress;
    tk::CheckBox cbBroadcast;

    void btSelectPGMFileClick(tk::Control* Sender);
    void ePGMFileNameChange(tk::Control* Sender);
    void btPGMLoadClick(tk::Control* Sender);
    void btVersionClick(tk::Control* Sender);

    void DisableControls();
    void EnableControls();

private:
    // Where detection sends: the broadcast address when Broadcast is ticked, else the
    // address box's text exactly as typed.
    std::string destination() const;

    // What the window shows of a running operation.
    void detectionStarted() override;
    void detectionEnded() override;
    void inputsLocked() override;
    void blockConfirmed(const zenvar::TransferProgress& progress) override;
    void checksumWrong() override;

    // The click handler of a button that starts an operation, run only while no other
    // operation runs; recordedAs names the operation in its record (none when null).
    std::function<void()> operation(void (TfUpdate::*handler)(tk::Control*), tk::Control& sender,
                                    const char* recordedAs = nullptr);
    bool operationRunning_ = false;
    bool inputsLocked_ = false;

    std::optional<net::InterfaceLock> holdInterface() const;
    HoldInterface holdInterface_;

    // The error box, remembered with the status line under it for the record.
    void showError(const std::string& text);
    void startRecord(const char* operation);
    void finishRecord(const std::string& raisedError);
    record::OperationRecorder* recorder_;
    std::string recordOutcome_;  // the word the record ends with
    std::string boxText_;
    std::string statusAtBox_;
};
