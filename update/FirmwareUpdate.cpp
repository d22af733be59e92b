// The update: the image file's checks, in their order, then the block transfer.

#include "update/AdapterSession.h"
#include "update/ImageFile.h"
#include "update/OnScopeExit.h"

namespace zenvar {

UpdateOutcome AdapterSession::Update(const std::string& ImagePath, const std::string& Host)
{
    adapterFound_ = false;
    transferBegan_ = false;
    lastProgress_ = {};
    ImageFile file;
    if (!file.open(ImagePath))
        return UpdateOutcome::FileOpenError;
    // Detection and the transfer close the link themselves; this covers every other
    // way out, a raised error included.
    OnScopeExit closeLink([this] { link_.Close(); });

    if (!ConnectAdapter(Host))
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
