// The descriptions of the system's error numbers on Windows (Winsock's WSAE* values),
// worded as on Linux.

#include "net/SocketError.h"

#include <winsock2.h>

namespace net {

// As on Linux, the header's extern declarations give these constants external linkage, so other
// sources can compare error codes with them without including a Winsock header.
const int kNotConnected = WSAENOTCONN;
const int kConnectionRefused = WSAECONNREFUSED;
const int kNetworkDown = WSAENETDOWN;
const int kNetworkUnreachable = WSAENETUNREACH;
const int kHostUnreachable = WSAEHOSTUNREACH;

// The header spells the number out so that it needs no system header; here, where Winsock's own
// constant is visible, a mismatch stops the build.
static_assert(kHostNotFound == WSAHOST_NOT_FOUND);

// The numbers differ by system but the words must not: a refused connection is 10061 here and 111
// on Linux, and both give "Connection refused." Change a text in both files together.
std::string describeSocketError(int code)
{
    switch (code) {
    case kHostNotFound: return "Host not found.";
    case WSAENETDOWN: return "Network is down.";
    case WSAENETUNREACH: return "Network is unreachable.";
    case WSAEHOSTUNREACH: return "No route to host.";
    case WSAECONNRESET: return "Connection reset by peer.";
    case WSAECONNREFUSED: return "Connection refused.";
    case WSAEHOSTDOWN: return "Host is down.";
    case WSAETIMEDOUT: return "Connection timed out.";
    case WSAEADDRINUSE: return "Address already in use.";
    case WSAEADDRNOTAVAIL: return "Cannot assign requested address.";
    case WSAEACCES: return "Permission denied.";
    case WSAEMSGSIZE: return "Message too long.";
    case WSAENOBUFS: return "No buffer space available.";
    case WSAENOTCONN: return "Socket is not connected.";
    case WSAEBADF: return "Bad file number.";
    case WSAEINVAL: return "Invalid argument.";
    case WSAEAFNOSUPPORT: return "Address family not supported by protocol family.";
    case WSAEMFILE: return "Too many open files.";
    default: return "";
    }
}

}  // namespace net
