#pragma once

namespace zenvar {

// What the user is told, word for word, whichever front end tells it.
inline constexpr char kTryingToConnect[] = "Trying to connect to a Zenvar WiFi adapter ...";
inline constexpr char kCannotConnect[] = "Can not connect to a Zenvar WiFi adapter.";
inline constexpr char kReadyForUpdating[] = "Version information is not available, but MC is ready for updating.";
inline constexpr char kFileOpenError[] = "File open error.";
inline constexpr char kDeviceNotSupported[] = "The device is not supported by this version of firmware loader.";
inline constexpr char kNotAFirmwareFile[] = "Not a valid motor controller firmware file.";
inline constexpr char kFileForAnotherAdapter[] = "The firmware file is not for this adapter.";
inline constexpr char kChecksumError[] = "Checksum error.";
inline constexpr char kUpdateFailed[] = "Firmware update failed. Cycle power to adapter and try again!";
inline constexpr char kUpdateComplete[] = "Update Complete. Turn off power.";
inline constexpr char kUpdateInterrupted[] =
    "Update interrupted. The controller is left without complete firmware: cycle power to adapter and update again.";
inline constexpr char kInterruptedBeforeTransfer[] =
    "Interrupted before the transfer began; nothing was sent to the controller.";

}  // namespace zenvar
