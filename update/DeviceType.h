#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A reply field that should hold a number but does not.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device type from two hexadecimal digit characters, high digit first;
// "FE" and "fe" both give 254. Raises ConversionError for anything else.
int deviceTypeFromHex(char high, char low);

// The eight-character version text "ab.cd.ef" from payload bytes 1 to 6 of the
// firmware reply, as UTF-8 for the window. Each byte shows as one character: bytes
// of 0x80 and above as their Latin-1 characters, a byte of 0 as a space so that
// the rest of the text still shows.
std::string versionText(const char* payload);
