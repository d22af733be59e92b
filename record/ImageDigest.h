#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace record {

// An image larger than this is not what an update takes; its digest is not worth the wait.
inline constexpr std::uintmax_t kLargestDigestedImage = 16 * 1024 * 1024;

// The SHA-256 of the file named path (UTF-8) as it is now, in lower-case
// hexadecimal; empty when it cannot be read or is larger than any image.
std::string imageDigest(const std::string& path);
// The same of a file that was found to hold size bytes: empty too when it holds
// another number of them by now, since it is not the file that was looked at.
std::string imageDigest(const std::filesystem::path& path, std::uintmax_t size);

}  // namespace record
