#pragma once

namespace zenvar {

// How an update ended, in the order of the checks that lead to each refusal.
enum class UpdateOutcome {
    FileOpenError,      // the image file could not be opened for reading
    NoAdapter,          // detection identified no adapter
    UnsupportedDevice,  // the controller is not a device this loader knows
    WrongFileSize,      // the file is not the device's image size
    WrongDevice,        // the image's device-type byte names another device
    TransferFailed,     // a block reply was missing, malformed or wrong
    Interrupted,        // the front end asked to stop (the window never does)
    Completed,
};

// The message that tells the user the outcome.
const char* outcomeMessage(UpdateOutcome outcome);
// A word for scripts and records: "completed", "transfer-failed", ...
const char* outcomeWord(UpdateOutcome outcome);
// What detection found the controller running, as scripts and logs name it:
// "bootloader" or "firmware".
const char* controllerStateWord(bool bootloader);

}  // namespace zenvar
