#pragma once

#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "toolkit/Form.h"
#include "toolkit/OpenDialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// Values of the device parameter set, chosen by the update for the detected
// device and read by the block transfer. All start at 0.
extern std::uint8_t TransferMode;
extern std::int32_t ImageSize;
extern std::int32_t DeviceTypeOffset;
extern std::int32_t ImageEnd;
extern std::int32_t ProgramStart;

// The main window: its controls, the state that the adapter operations share,
// and the operations themselves.
class TfUpdate : public tk::Form {
public:
    explicit TfUpdate(tk::Application& application);

    // Controls, in the order the window declares them.
    tk::Label lbPrompt;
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

    // Window state shared by the operations, zeroed when the window is built.
    std::array<std::uint8_t, 256 * 1024> DataBuffer{};
    std::string CmdStr;
    std::array<char, 128> Response{};
    bool MCInBootloaderStatus = false;
    bool SimpleBusMode = false;
    std::uint8_t MCUCount = 0;

private:
    // The click handler of a button that starts an operation, run only while no other
    // operation runs.
    std::function<void()> operation(void (TfUpdate::*handler)(tk::Control*), tk::Control& sender);
    bool operationRunning_ = false;

    friend struct TfUpdateAccess;  // lets tests call the protocol steps one by one

    void SendCommand(const std::string& Command);
    std::int32_t StripEcho(std::int32_t EchoLength, std::int32_t ReceivedLength);
    std::int32_t ExchangeCommand(const std::string& Command);
    bool ConnectAdapter();
    bool ProgramFirmware();
};
