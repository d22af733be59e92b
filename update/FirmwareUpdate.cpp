// The update: the image file's checks, in their order, then the block transfer.

#include "update/AdapterSession.h"
#include "update/ImageFile.h"
#include "update/OnScopeExit.h"

namespace zenvar {

UpdateOutcome AdapterSession::Update(const std::string& imagePath, const std::string& host)
{
    ImageFile file;
    if (!file.open(imagePath))
        return UpdateOutcome::FileOpenError;
    // Detection and the transfer close the link themselves; this covers every other
    // way out, a raised error included.
    OnScopeExit closeLink([this] { link_.Close(); });

    if (!ConnectAdapter(host))
        return UpdateOutcome::NoAdapter;

    const int deviceType = DetectedDeviceType();
    const auto parameters = deviceParameters(deviceType);
    if (!parameters)
        return UpdateOutcome::UnsupportedDevice;
    observer_.inputsLocked();

    // The size is looked at only now, after the adapter has answered.
    if (file.size() != parameters->ImageSize)
        return UpdateOutcome::WrongFileSize;
    file.readFromStart(DataBuffer.data(), parameters->ImageSize);
    if (DataBuffer[std::size_t(parameters->DeviceTypeOffset)] != deviceType)
        return UpdateOutcome::WrongDevice;

    switch (transfer(*parameters)) {
    case TransferResult::Programmed: return UpdateOutcome::Completed;
    case TransferResult::Stopped: return UpdateOutcome::Interrupted;
    case TransferResult::Failed: break;
    }
    return UpdateOutcome::TransferFailed;
}

}  // namespace zenvar
