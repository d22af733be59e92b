#pragma once

#include "FlashCommandLine.h"
#include "station/OperationResult.h"

#include <string>

namespace flash {

// What zenvar-flash tells of a result besides the result itself.

// The message: the operation's own (station::resultMessage), or for a target whose
// thread could not be started, that it could not and why.
std::string messageText(const station::OperationResult& result);

// Which file and why, as a single update says it after its message: "FILE.ZNVF: it
// holds 1000 bytes; an image for this device holds 65536.", "The firmware file:
// FILE.ZNVF" when it could not be read; empty when the image was not the trouble.
std::string fileDetail(const station::OperationResult& result, const std::string& imagePath);

// What follows the message of a failed run, line by line without the last line end:
// what a socket error usually means, or else which file and why; empty when nothing.
std::string resultDetail(const station::OperationResult& result, const RunRequest& run);

}  // namespace flash
