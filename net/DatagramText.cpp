/*
 * Turns raw bytes into unambiguous text: the backslash is escaped too, so one in the result always
 * starts an escape.
 */
#include "net/DatagramText.h"

namespace net {

std::string datagramText(const std::string& bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        // As a signed char, 0xE9 would be negative and index before digits; unsigned, it gives
        // \xE9.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += c;
        } else {
            text += "\\x";
            text += digits[byte >> 4];
            text += digits[byte & 0x0F];
        }
    }
    return text;
}

}  // namespace net
