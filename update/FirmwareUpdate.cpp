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
    imageProblem_ = {};
    imageBytes_ = 0;
    ImageFile file;
    if (!file.open(ImagePath)) {
        imageProblem_.kind = ImageProblem::Kind::CannotOpen;
        imageProblem_.openFailure = file.openFailure();
        return UpdateOutcome::FileOpenError;
    }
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
    if (const std::int64_t size = file.size(); size != parameters->ImageSize) {
        imageProblem_.kind = ImageProblem::Kind::WrongSize;
        imageProblem_.size = size;
        imageProblem_.imageSize = parameters->ImageSize;
        return UpdateOutcome::WrongFileSize;
    }
    file.readFromStart(DataBuffer.data(), parameters->ImageSize);
    imageBytes_ = parameters->ImageSize;
    if (const int imageType = DataBuffer[std::size_t(parameters->DeviceTypeOffset)]; imageType != deviceType) {
        imageProblem_.kind = ImageProblem::Kind::WrongDeviceType;
        imageProblem_.imageDeviceType = imageType;
        imageProblem_.deviceTypeOffset = parameters->DeviceTypeOffset;
        imageProblem_.controllerDeviceType = deviceType;
        return UpdateOutcome::WrongDevice;
    }

    if (ProgramFirmware(*parameters))
        return UpdateOutcome::Completed;
    return transferStopped_ ? UpdateOutcome::Interrupted : UpdateOutcome::TransferFailed;
}

}  // namespace zenvar
