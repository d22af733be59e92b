#include "net/SocketError.h"

#include "net/SystemSockets.h"

#include <cstdio>

namespace net {

const int kNotConnected = NET_ERROR(ENOTCONN);
const int kConnectionRefused = NET_ERROR(ECONNREFUSED);
const int kNetworkDown = NET_ERROR(ENETDOWN);
const int kNetworkUnreachable = NET_ERROR(ENETUNREACH);
const int kHostUnreachable = NET_ERROR(EHOSTUNREACH);
const int kAccessDenied = NET_ERROR(EACCES);
#ifdef _WIN32
// Windows sockets have no counterpart to EPERM; WSAEACCES is their code for a refused permission.
const int kNotPermitted = WSAEACCES;
#else
const int kNotPermitted = EPERM;
#endif

SocketError::SocketError(int code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

SocketError SocketError::fromCode(int code)
{
    char number[32];
    // On Linux ENOTCONN is 107, giving "Socket Error # 107", a line break and "Socket is not
    // connected."
    std::snprintf(number, sizeof number, "%d", code);
    return SocketError(code, std::string("Socket Error # ") + number + "\r\n" + describeSocketError(code));
}

SocketErrorMeaning socketErrorMeaning(int code)
{
    if (code == kHostNotFound)
        return SocketErrorMeaning::HostNotFound;
    if (code == kConnectionRefused)
        return SocketErrorMeaning::Refused;
    if (code == kNetworkUnreachable || code == kHostUnreachable || code == kNetworkDown)
        return SocketErrorMeaning::Unreachable;
    if (code == kNotPermitted || code == kAccessDenied)
        return SocketErrorMeaning::NotPermitted;
    return SocketErrorMeaning::Unknown;
}

std::string describeSocketError(int code)
{
    // Case labels must be distinct constants, so a code added here may not equal a listed one on
    // either platform.
    switch (code) {
    case kHostNotFound: return "Host not found.";
    case NET_ERROR(ENETDOWN): return "Network is down.";
    case NET_ERROR(ENETUNREACH): return "Network is unreachable.";
    case NET_ERROR(EHOSTUNREACH): return "No route to host.";
    case NET_ERROR(ECONNRESET): return "Connection reset by peer.";
    case NET_ERROR(ECONNREFUSED): return "Connection refused.";
    case NET_ERROR(EHOSTDOWN): return "Host is down.";
    case NET_ERROR(ETIMEDOUT): return "Connection timed out.";
    case NET_ERROR(EADDRINUSE): return "Address already in use.";
    case NET_ERROR(EADDRNOTAVAIL): return "Cannot assign requested address.";
    case NET_ERROR(EACCES): return "Permission denied.";
    case NET_ERROR(EMSGSIZE): return "Message too long.";
    case NET_ERROR(ENOBUFS): return "No buffer space available.";
    case NET_ERROR(ENOTCONN): return "Socket is not connected.";
    case NET_ERROR(EBADF): return "Bad file number.";
    case NET_ERROR(EINVAL): return "Invalid argument.";
    case NET_ERROR(EAFNOSUPPORT): return "Address family not supported by protocol family.";
    case NET_ERROR(EMFILE): return "Too many open files.";
    default: return sys::errorText(code);
    }
}

}  // namespace net
