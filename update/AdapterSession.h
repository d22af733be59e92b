#pragma once

#include "link/AdapterLink.h"
#include "update/DeviceParameters.h"
#include "update/Pause.h"
#include "update/SessionObserver.h"
#include "update/UpdateOutcome.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zenvar {

// Why the update refused its image file, as values for a front end to tell.
struct ImageProblem {
    enum class Kind { None, CannotOpen, WrongSize, WrongDeviceType };
    Kind kind = Kind::None;
    std::string openFailure;       // CannotOpen: why, in the system's words (ImageFile::openFailure)
    std::int64_t size = 0;         // WrongSize: the file's bytes, -1 when they cannot be told,
    int imageSize = 0;             //   and those of an image for the device
    int imageDeviceType = 0;       // WrongDeviceType: the type the image names,
    int deviceTypeOffset = 0;      //   the offset of its byte,
    int controllerDeviceType = 0;  //   and the controller's type
};

// What a session's operations found and did, as a front end reports it. Detection
// fills the first part, the update's transfer the second.
struct SessionReport {
    bool adapterFound = false;      // the last detection identified the controller; then:
    bool bootloader = false;        //   it sits in its boot loader (else runs its firmware)
    bool simpleBusMode = false;     //   replies begin with the echo of their command
    std::string version;            //   ControllerVersion()
    std::optional<int> deviceType;  //   nothing when the answer holds no readable type,
    std::string deviceTypeProblem;  //   and this says why
    bool transferBegan = false;     // the update-mode command went out: the controller may change
    int blocksConfirmed = 0;        // of the controller programmed last
    int blocks = 0;                 // in its region; 0 until a block was confirmed
    ImageProblem imageProblem;      // why the update refused its image file
    int imageBytes = 0;             // of the image the update read into DataBuffer; 0: none
};

// The adapter protocol: detection, the version query and the update with its block
// transfer, spoken over a link it is given. It shows nothing and asks nothing; it
// reports through its observer while it runs and returns what it found. Errors of
// the link (net::SocketError) and of the image file pass through to the caller
// after the link has been closed.
class AdapterSession {
public:
    AdapterSession(AdapterLink& link, SessionObserver& observer, Pause pause = sleepFor);
    AdapterSession(const AdapterSession&) = delete;
    AdapterSession& operator=(const AdapterSession&) = delete;

    // Detection at host: probes whether the adapter echoes commands, then asks the
    // boot loader and, when that identifies nothing, the firmware. True when one of
    // them answered; MCInBootloaderStatus then tells which, and Response starts with
    // the payload of that answer. Opens the link and closes it again.
    bool ConnectAdapter(const std::string& Host);

    // What the last detection that found the controller learnt, also after later
    // exchanges have used Response: the version text of its firmware, or the notice
    // that its boot loader is ready for updating; and its device type, which raises
    // ConversionError when the firmware's answer holds no hexadecimal type.
    std::string ControllerVersion() const;
    int DetectedDeviceType() const;

    // The whole update: opens the image file, detects the adapter at host, checks
    // the device, the file's size and its device-type byte, and programs the
    // controller. The link and the file are closed on every way out.
    UpdateOutcome Update(const std::string& ImagePath, const std::string& Host);

    // What the operations so far found and did (a detection or update that raised
    // an error reports as far as it came).
    SessionReport Report() const;

    // The steps the operations above are made of.
    void SendCommand(const std::string& Command);
    // Removes the echo of the command from the reply in Response, in simple bus
    // mode only, and returns the payload's length (negative when the reply was
    // shorter than the echo, -EchoLength after a time-out).
    std::int32_t StripEcho(std::int32_t EchoLength, std::int32_t ReceivedLength);
    // Sends Command and reads one reply into Response; returns its received length.
    std::int32_t ExchangeCommand(const std::string& Command);
    // Programs every controller with the image in DataBuffer; false when a reply
    // was missing, malformed or carried the wrong checksum, or when the observer
    // asked to stop.
    bool ProgramFirmware(const DeviceParameters& Parameters);

    // What the steps leave for each other.
    std::vector<std::uint8_t> DataBuffer = std::vector<std::uint8_t>(256 * 1024);  // the image, from byte 0
    std::string CmdStr;                // the command last sent
    std::array<char, 128> Response{};  // the reply last received, from index 0
    bool MCInBootloaderStatus = false;
    bool SimpleBusMode = false;        // replies begin with the echo of their command

private:
    AdapterLink& link_;
    SessionObserver& observer_;
    Pause pause_;
    std::array<char, 128> identification_{};  // the payload of the answer that identified the controller
    bool adapterFound_ = false;
    bool transferBegan_ = false;
    bool transferStopped_ = false;  // the last ProgramFirmware ended at the observer's request
    TransferProgress lastProgress_;
    ImageProblem imageProblem_;
    int imageBytes_ = 0;
};

}  // namespace zenvar
