#include "net/SocketError.h"

#include <cstdio>

namespace net {

SocketError::SocketError(int code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

SocketError SocketError::fromCode(int code)
{
    char number[32];
    std::snprintf(number, sizeof number, "%d", code);
    return SocketError(code, std::string("Socket Error # ") + number + "\r\n" + describeSocketError(code));
}

}  // namespace net
