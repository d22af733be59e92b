/*
 * Holds the fixed figures for programming the one supported device type.
 */
#include "update/DeviceParameters.h"

namespace zenvar {

std::optional<DeviceParameters> deviceParameters(int deviceType)
{
    if (deviceType != kSupportedDeviceType)
        return std::nullopt;
    DeviceParameters parameters;
    parameters.MCUCount = 1;
    parameters.ImageEnd = 65536;
    parameters.ImageSize = 65536;
    parameters.ProgramStart = 3072;
    // Lies below ProgramStart, so this byte is compared but is not in the region sent.
    parameters.DeviceTypeOffset = 3068;
    parameters.TransferMode = 6;
    return parameters;
}

}  // namespace zenvar
