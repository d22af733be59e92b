/*
 * Converts two reply characters to a number from 0 to 255, or raises an error that quotes both in
 * printable form.
 */
#include "update/DeviceType.h"

#include <cstdio>
#include <string>

namespace zenvar {
namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Outside the digit range 0 to 15, so the caller can test for a negative value.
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

}  // namespace

int deviceTypeFromHex(char high, char low)
{
    const int h = hexDigit(high);
    const int l = hexDigit(low);
    if (h < 0 || l < 0)
        throw ConversionError("'" + shown(high) + shown(low) +
                              "' is not a valid hexadecimal device type in the adapter's firmware reply.");
    // For "FE" this is 15 * 16 + 14 = 254.
    return h * 16 + l;
}

}  // namespace zenvar
