#pragma once

#include <cstdint>
#include <optional>

namespace zenvar {

// What the update needs to know of a device to program it.
struct DeviceParameters {
    std::uint8_t MCUCount = 0;          // controllers to program, numbered from 1
    std::int32_t ImageEnd = 0;          // end of the programmed region before 0xFF bytes are trimmed
    std::int32_t ImageSize = 0;         // the image file's size in bytes, all of it read
    std::int32_t ProgramStart = 0;      // first image offset sent to the controller
    std::int32_t DeviceTypeOffset = 0;  // image offset of the device-type byte
    // The transfer variant the device speaks. The block transfer is variant 6, the
    // one every known device uses, so nothing chooses by it yet.
    std::uint8_t TransferMode = 0;
};

inline constexpr int kSupportedDeviceType = 254;

// The parameter set of a device type, or nothing for a device this loader does not
// support (every type but 254).
std::optional<DeviceParameters> deviceParameters(int deviceType);

}  // namespace zenvar
