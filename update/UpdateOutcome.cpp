#include "update/UpdateOutcome.h"

#include "update/Messages.h"

namespace zenvar {

const char* outcomeMessage(UpdateOutcome outcome)
{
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
    return "";
}

}  // namespace zenvar
