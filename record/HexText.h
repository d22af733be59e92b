#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace record {

// Bytes as lower-case hexadecimal, two digits each.
inline std::string hexText(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

}  // namespace record
