#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace record {

// The SHA-256 digest of bytes, in lower-case hexadecimal, from the system's own
// cryptography (OpenSSL's libcrypto on Linux, CNG on Windows): Sha256Posix.cpp,
// Sha256Win32.cpp. Empty when the system cannot compute it.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace record
