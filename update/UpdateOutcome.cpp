#include "update/UpdateOutcome.h"

#include "update/Messages.h"

namespace zenvar {

const char* outcomeMessage(UpdateOutcome outcome)
{
    // Without a default label, compilers can warn when a new outcome has no case.
    switch (outcome) {
    case UpdateOutcome::FileOpenError: return kFileOpenError;
    case UpdateOutcome::NoAdapter: return kCannotConnect;
    case UpdateOutcome::UnsupportedDevice: return kDeviceNotSupported;
    case UpdateOutcome::WrongFileSize: return kNotAFirmwareFile;
    case UpdateOutcome::WrongDevice: return kFileForAnotherAdapter;
    case UpdateOutcome::TransferFailed: return kUpdateFailed;
    case UpdateOutcome::Interrupted: return kUpdateInterrupted;
    case UpdateOutcome::Completed: return kUpdateComplete;
    }
    // Reached only by a value outside the enumeration; callers get an empty text, not a null
    // pointer.
    return "";
}

const char* outcomeWord(UpdateOutcome outcome)
{
    // Scripts may compare these words, so changing one affects them even if the user's message
    // stays the same.
    switch (outcome) {
    case UpdateOutcome::FileOpenError: return "file-open-error";
    case UpdateOutcome::NoAdapter: return "no-adapter";
    case UpdateOutcome::UnsupportedDevice: return "unsupported-device";
    case UpdateOutcome::WrongFileSize: return "wrong-file-size";
    case UpdateOutcome::WrongDevice: return "file-for-another-device";
    case UpdateOutcome::TransferFailed: return "transfer-failed";
    case UpdateOutcome::Interrupted: return "interrupted";
    case UpdateOutcome::Completed: return "completed";
    }
    return "";
}

const char* controllerStateWord(bool bootloader)
{
    return bootloader ? "bootloader" : "firmware";
}

}  // namespace zenvar
