#pragma once

#include <stdexcept>

namespace zenvar {

// A reply field that should hold a number but does not.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device type from two hexadecimal digit characters, high digit first;
// "FE" and "fe" both give 254. Raises ConversionError for anything else.
int deviceTypeFromHex(char high, char low);

}  // namespace zenvar
