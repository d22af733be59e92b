#include "Utf16Text.h"

namespace productiondb {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at text[at], moving at past it.
char32_t nextCodePoint(const std::string& text, std::size_t& at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + std::size_t(length) > text.size()) {
        ++at;
        return lead < 0x80 ? lead : kReplacement;
    }
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(at + std::size_t(i)) & 0xC0) != 0x80) {
            ++at;
            return kReplacement;
        }
        point = (point << 6) | (byte(at + std::size_t(i)) & 0x3F);
    }
    at += std::size_t(length);
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return kReplacement;
    return point;
}

}  // namespace

std::u16string utf16Text(const std::string& text)
{
    std::u16string wide;
    wide.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const char32_t point = nextCodePoint(text, at);
        if (point >= 0x10000) {
            wide += char16_t(0xD800 + ((point - 0x10000) >> 10));
            wide += char16_t(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            wide += char16_t(point);
        }
    }
    return wide;
}

std::string utf8Text(const std::u16string& text)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t point = text[at];
        if (point >= 0xD800 && point <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] <= 0xDFFF) {
            point = 0x10000 + ((point - 0xD800) << 10) + (text[at + 1] - 0xDC00);
            ++at;
        } else if (point >= 0xD800 && point <= 0xDFFF) {
            point = kReplacement;
        }
        if (point < 0x80) {
            narrow += char(point);
        } else if (point < 0x800) {
            narrow += char(0xC0 | (point >> 6));
            narrow += char(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            narrow += char(0xE0 | (point >> 12));
            narrow += char(0x80 | ((point >> 6) & 0x3F));
            narrow += char(0x80 | (point & 0x3F));
        } else {
            narrow += char(0xF0 | (point >> 18));
            narrow += char(0x80 | ((point >> 12) & 0x3F));
            narrow += char(0x80 | ((point >> 6) & 0x3F));
            narrow += char(0x80 | (point & 0x3F));
        }
    }
    return narrow;
}

}  // namespace productiondb
