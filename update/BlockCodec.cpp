/*
 * Turns image blocks into command characters and checksum replies back into numbers. Both sides
 * use little-endian words, so the value returned by encodeBlock can be compared directly with the
 * decoded reply.
 */
#include "update/BlockCodec.h"

namespace zenvar {
namespace {

char nibbleCharacter(unsigned nibble)
{
    return char(0x30 + nibble);
}

std::uint32_t littleEndianWord(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

}  // namespace

std::uint32_t encodeBlock(const std::uint8_t* block, char* command)
{
    std::uint32_t checksum = 0;
    for (int word = 0; word < kBlockBytes; word += 4) {
        checksum ^= littleEndianWord(block + word);
        // Byte i fills characters 2i and 2i + 1: 0xA7 at i = 3 puts ":" at 6 and "7" at 7.
        for (int i = word; i < word + 4; ++i) {
            command[2 * i] = nibbleCharacter(block[i] >> 4);
            command[2 * i + 1] = nibbleCharacter(block[i] & 0x0F);
        }
    }
    return checksum;
}

std::uint32_t decodeChecksumReply(const char* reply)
{
    std::uint32_t value = 0;
    for (int byte = 0; byte < 4; ++byte) {
        const unsigned high = static_cast<unsigned char>(reply[2 * byte]) & 0x0F;
        const unsigned low = static_cast<unsigned char>(reply[2 * byte + 1]) & 0x0F;
        // Each pair is one byte, high nibble first, shifted to its place: "12345678" gives
        // 0x78563412.
        value |= std::uint32_t(high << 4 | low) << (8 * byte);
    }
    return value;
}

}  // namespace zenvar
