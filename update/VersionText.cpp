/*
 * Builds the version text byte by byte, so "123456" becomes "12.34.56".
 */
#include "update/VersionText.h"

namespace zenvar {
namespace {

void appendLatin1(std::string& text, unsigned char byte)
{
    if (byte < 0x80) {
        text += char(byte);
    } else {
        // Two-byte UTF-8: 0xE9 becomes 0xC3 0xA9.
        text += char(0xC0 | byte >> 6);
        text += char(0x80 | (byte & 0x3F));
    }
}

}  // namespace

std::string versionText(const char* payload)
{
    std::string text;
    // Byte 0 is skipped; the payload must have at least seven readable bytes.
    for (int i = 1; i <= 6; ++i) {
        const auto byte = static_cast<unsigned char>(payload[i]);
        appendLatin1(text, byte == 0 ? ' ' : byte);
        if (i == 2 || i == 4)
            text += '.';
    }
    return text;
}

}  // namespace zenvar
