#include "update/DeviceType.h"

#include <cstdio>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Printable ASCII as it is, anything else as \xNN, so the message stays readable.
std::string shown(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F)
        return std::string(1, c);
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    return escaped;
}

void appendLatin1(std::string& text, unsigned char byte)
{
    if (byte < 0x80) {
        text += char(byte);
    } else {
        text += char(0xC0 | byte >> 6);
        text += char(0x80 | (byte & 0x3F));
    }
}

}  // namespace

int deviceTypeFromHex(char high, char low)
{
    const int h = hexDigit(high);
    const int l = hexDigit(low);
    if (h < 0 || l < 0)
        throw ConversionError("'" + shown(high) + shown(low) +
                              "' is not a valid hexadecimal device type in the adapter's firmware reply.");
    return h * 16 + l;
}

std::string versionText(const char* payload)
{
    std::string text;
    for (int i = 1; i <= 6; ++i) {
        const auto byte = static_cast<unsigned char>(payload[i]);
        appendLatin1(text, byte == 0 ? ' ' : byte);
        if (i == 2 || i == 4)
            text += '.';
    }
    return text;
}
