/*
 * Turns a data command's text back into bytes, folds a block into its checksum and writes that
 * checksum as reply text. Both directions rest on one rule: nibble n is the character '0' + n, so
 * 15 is '?' and no letters occur.
 */
#include "sim/AdapterSideCodec.h"

namespace sim {
namespace {

constexpr char kNibbleBase = '0';

std::optional<std::uint8_t> nibbleOf(char c)
{
    auto value = static_cast<unsigned char>(c);
    if (value < 0x30 || value > 0x3F)
        return std::nullopt;
    return static_cast<std::uint8_t>(value - 0x30);
}

void appendByte(std::string& text, std::uint8_t byte)
{
    text += static_cast<char>(kNibbleBase + (byte >> 4));
    text += static_cast<char>(kNibbleBase + (byte & 0x0F));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decodeDataCommand(std::string_view command)
{
    if (command.size() != kDataCommandLength)
        return std::nullopt;
    std::vector<std::uint8_t> block;
    block.reserve(kBlockSize);
    for (std::size_t i = 0; i < command.size(); i += 2) {
        auto high = nibbleOf(command[i]);
        auto low = nibbleOf(command[i + 1]);
        // One character outside the range discards the whole block, so the caller gets no partly
        // decoded one.
        if (!high || !low)
            return std::nullopt;
        block.push_back(static_cast<std::uint8_t>((*high << 4) | *low));
    }
    return block;
}

std::uint32_t checksumOf(const std::vector<std::uint8_t>& block)
{
    std::uint32_t checksum = 0;
    // Byte i is shifted to position i % 4: bytes 1, 2, 3, 4, 5 give 0x04030201 ^ 0x05 =
    // 0x04030204.
    for (std::size_t i = 0; i < block.size(); ++i)
        checksum ^= std::uint32_t(block[i]) << (8 * (i % 4));
    return checksum;
}

std::string encodeChecksumReply(std::uint32_t checksum)
{
    std::string reply;
    reply.reserve(kChecksumReplyLength);
    for (int i = 0; i < 4; ++i)
        appendByte(reply, static_cast<std::uint8_t>((checksum >> (8 * i)) & 0xFF));
    reply += '.';
    return reply;
}

}  // namespace sim
