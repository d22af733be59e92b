#pragma once

#include <string>

namespace zenvar {

// Every command the adapter understands from us. Each goes out as one datagram
// holding exactly these bytes; the two AT commands end in CR LF. The data command
// (one encoded block) is in BlockCodec.h.
inline constexpr char kEchoProbe[] = ".";
inline constexpr char kBootloaderQuery[] = "I1.";
inline constexpr char kFirmwareQuery[] = "AT+MCUFIRMWARE?\r\n";
inline constexpr char kUpdateModeCommand[] = "AT+MCUFIRMWARE=\r\n";
inline constexpr char kAbortCommand[] = "Q";
inline constexpr char kEndCommand[] = "X";

// "P", the controller's number as one digit, ".".
inline std::string selectControllerCommand(int controller)
{
    return std::string{'P', char('0' + controller), '.'};
}

// Payload lengths of the answers that identify the controller's state.
inline constexpr int kBootloaderPayloadLength = 2;
inline constexpr int kFirmwarePayloadLength = 9;

}  // namespace zenvar
