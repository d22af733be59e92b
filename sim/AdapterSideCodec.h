#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The adapter's side of the block encoding: it decodes data commands and encodes
// checksum replies. It is written apart from the loader's own encoder on purpose, as
// an oracle: the simulated adapter checks the loader instead of agreeing with it by
// construction. So nothing here is shared with the loader's code, constants included.
namespace sim {

inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::size_t kDataCommandLength = 2 * kBlockSize;
inline constexpr std::size_t kChecksumReplyLength = 9;

// A data command is exactly 1024 characters from '0' to '?', two per byte, high
// nibble first. Anything else is not a data command.
std::optional<std::vector<std::uint8_t>> decodeDataCommand(std::string_view command);

// XOR of the block's little-endian 32-bit words; a trailing partial word counts
// with its missing upper bytes as zero.
std::uint32_t checksumOf(const std::vector<std::uint8_t>& block);

// The checksum's four bytes, least significant first, each as two characters
// (high nibble + '0', low nibble + '0'), then ".".
std::string encodeChecksumReply(std::uint32_t checksum);

}  // namespace sim
