#pragma once

#include <string>

namespace tk::win32 {

// The model's texts are UTF-8; the W functions of the Windows API take UTF-16.
// Invalid sequences become U+FFFD either way.
std::wstring toWide(const std::string& text);
std::string toUtf8(const std::wstring& text);

}  // namespace tk::win32
