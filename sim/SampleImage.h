#pragma once

#include <cstdint>
#include <vector>

namespace sim {

// A firmware image for device type 254 that looks like a real one: a vector table,
// code, an erased gap of 0xFF, constant data with a version string, then 0xFF up to
// the end of the file. Always the same bytes, so a run can be compared with another.
std::vector<std::uint8_t> sampleImage();

}  // namespace sim
