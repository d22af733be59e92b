#pragma once

#include <cstdint>
#include <string>

namespace zenvar {

// Percentage of the region sent, rounded to the nearest integer with halves going
// to the even one. A region with nothing to divide by counts as complete.
int progressPercent(std::int32_t bytesSent, std::int32_t regionLength);

// "p% of MCU n".
std::string progressText(int percent, int controller);

}  // namespace zenvar
