#pragma once

#include <string>

namespace productiondb {

// ODBC's wide calls take UTF-16 on both systems (unixODBC's SQLWCHAR is 16 bits, as
// Windows's is); the program's text is UTF-8. Bytes that are not UTF-8 become U+FFFD.
std::u16string utf16Text(const std::string& text);
std::string utf8Text(const std::u16string& text);

}  // namespace productiondb
