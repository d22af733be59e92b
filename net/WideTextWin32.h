#pragma once

// For the socket layer's Windows sources only: the system's W functions give UTF-16,
// the loader's texts are UTF-8.

#include <winsock2.h>

#include <string>

namespace net::sys {

inline std::string utf8(const wchar_t* wide)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return "";
    std::string text(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    text.pop_back();  // the terminating NUL
    return text;
}

}  // namespace net::sys
