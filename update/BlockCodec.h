#pragma once

#include <cstdint>

namespace zenvar {

// The wire form of image data: every byte becomes two characters, high nibble
// first, each nibble plus 0x30 ("0".."9", then ":" ";" "<" "=" ">" "?").

inline constexpr int kBlockBytes = 512;
inline constexpr int kBlockCharacters = 2 * kBlockBytes;
inline constexpr int kChecksumReplyLength = 9;  // eight characters and "."

// Writes the 1,024 characters of the data command for one 512-byte block and
// returns the block's checksum: the XOR of its 128 little-endian 32-bit words.
std::uint32_t encodeBlock(const std::uint8_t* block, char* command);

// The 32-bit value of the eight characters of a checksum reply, least significant
// byte first; only the low four bits of each character count.
std::uint32_t decodeChecksumReply(const char* reply);

}  // namespace zenvar
