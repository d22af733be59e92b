#pragma once

// Every command the adapter understands from us. Each goes out as one datagram
// holding exactly these bytes; the two AT commands end in CR LF.
inline constexpr char kEchoProbe[] = ".";
inline constexpr char kBootloaderQuery[] = "I1.";
inline constexpr char kFirmwareQuery[] = "AT+MCUFIRMWARE?\r\n";
inline constexpr char kUpdateModeCommand[] = "AT+MCUFIRMWARE=\r\n";
inline constexpr char kAbortCommand[] = "Q";
inline constexpr char kEndCommand[] = "X";

inline constexpr char kBroadcastHost[] = "255.255.255.255";

// Payload lengths that identify the controller's state.
inline constexpr int kBootloaderPayloadLength = 2;
inline constexpr int kFirmwarePayloadLength = 9;
