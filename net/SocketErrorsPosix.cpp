// The descriptions of the system's error numbers on Linux (errno values).

#include "net/SocketError.h"

#include <cerrno>

namespace net {

// The header declares these extern, and that earlier declaration is what gives the constants
// external linkage. Without the include, a namespace-scope const would stay private to this file
// and users elsewhere would fail to link.
const int kNotConnected = ENOTCONN;
const int kConnectionRefused = ECONNREFUSED;
const int kNetworkDown = ENETDOWN;
const int kNetworkUnreachable = ENETUNREACH;
const int kHostUnreachable = EHOSTUNREACH;

std::string describeSocketError(int code)
{
    switch (code) {
    // Fits beside the errno labels because its value, 11001, equals none of them; two labels of
    // equal value do not compile. The same rule bars adding both names of an errno alias, such as
    // EAGAIN and EWOULDBLOCK.
    case kHostNotFound: return "Host not found.";
    case ENETDOWN: return "Network is down.";
    case ENETUNREACH: return "Network is unreachable.";
    case EHOSTUNREACH: return "No route to host.";
    case ECONNRESET: return "Connection reset by peer.";
    case ECONNREFUSED: return "Connection refused.";
    case EHOSTDOWN: return "Host is down.";
    case ETIMEDOUT: return "Connection timed out.";
    case EADDRINUSE: return "Address already in use.";
    case EADDRNOTAVAIL: return "Cannot assign requested address.";
    case EACCES: return "Permission denied.";
    case EMSGSIZE: return "Message too long.";
    case ENOBUFS: return "No buffer space available.";
    case ENOTCONN: return "Socket is not connected.";
    case EBADF: return "Bad file number.";
    case EINVAL: return "Invalid argument.";
    case EAFNOSUPPORT: return "Address family not supported by protocol family.";
    case EMFILE: return "Too many open files.";
    default: return "";
    }
}

}  // namespace net
