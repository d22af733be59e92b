#pragma once

#include <cstdint>
#include <string>

// One past the last byte to program: trailing 0xFF bytes below imageEnd are left
// out, then the end is raised to the next multiple of 1,024.
std::int32_t regionEnd(const std::uint8_t* image, std::int32_t imageEnd);

// Percentage of the region sent, rounded to the nearest integer with halves going
// to the even one. A region with nothing to divide by counts as complete.
int progressPercent(std::int32_t bytesSent, std::int32_t regionLength);

// "p% of MCU n".
std::string progressText(int percent, int controller);
