#pragma once

#include <cstdint>

namespace zenvar {

// One past the last byte to program: trailing 0xFF bytes below imageEnd are left
// out, then the end is raised to the next multiple of 1,024.
std::int32_t regionEnd(const std::uint8_t* image, std::int32_t imageEnd);

}  // namespace zenvar
