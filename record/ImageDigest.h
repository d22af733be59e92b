#pragma once

#include <string>

namespace record {

// The SHA-256 of the file named path (UTF-8) as it is now, in lower-case
// hexadecimal; empty when it cannot be read or is larger than any image.
std::string imageDigest(const std::string& path);

}  // namespace record
