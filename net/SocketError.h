#pragma once

#include <stdexcept>
#include <string>

namespace net {

// The one error type of the socket layer. It carries the system's number for the
// failure and the text the user sees: "Socket Error # <n>", CR LF, a description.
class SocketError : public std::runtime_error {
public:
    SocketError(int code, const std::string& message);

    // Builds the standard text for a system error number.
    static SocketError fromCode(int code);

    int code() const { return code_; }

private:
    int code_;
};

// Number used for a host name that name resolution does not know: Winsock's own
// (WSAHOST_NOT_FOUND). Linux resolver failures have no errno, and 11001 lies
// outside errno's range.
inline constexpr int kHostNotFound = 11001;

// The system's numbers for the failures the loader tells apart: errno values on
// Linux, Winsock's on Windows.
extern const int kNotConnected;       // "Socket is not connected."
extern const int kConnectionRefused;  // "Connection refused."
extern const int kNetworkDown;        // "Network is down."
extern const int kNetworkUnreachable; // "Network is unreachable."
extern const int kHostUnreachable;    // "No route to host."
// A firewall rule of this computer dropped the datagram on its way out: EPERM on
// Linux ("Operation not permitted."), WSAEACCES on Windows.
extern const int kNotPermitted;
extern const int kAccessDenied;       // "Permission denied."

// What a socket error's number tells of the place the datagrams went to, as far as
// it tells anything: the name is unknown; something answers there, but not an
// adapter; there is no way there; a firewall rule of this computer stops them.
enum class SocketErrorMeaning { Unknown, HostNotFound, Refused, Unreachable, NotPermitted };
SocketErrorMeaning socketErrorMeaning(int code);

// The description of a system error number: the same words on every system for
// the failures the loader knows, the system's own words for any other number.
std::string describeSocketError(int code);

}  // namespace net
