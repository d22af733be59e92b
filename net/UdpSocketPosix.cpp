// The calls of the socket layer that differ on Linux.

#include "net/SystemSockets.h"

#include "net/NetworkInterface.h"
#include "net/SocketError.h"

#include <poll.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

namespace net::sys {

void start() {}

int lastError()
{
    return errno;
}

std::string errorText(int code)
{
    char buffer[256];
    // The GNU strerror_r: safe on every thread, and it names a number it does not know.
    return std::string(::strerror_r(code, buffer, sizeof buffer)) + ".";
}

Handle openDatagramSocket()
{
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        throw SocketError::fromCode(errno);
    return handle;
}

bool waitReadableOnce(Handle socket, long milliseconds)
{
    pollfd entry{socket, POLLIN, 0};
    const int ready = ::poll(&entry, 1, int(milliseconds > INT_MAX ? INT_MAX : milliseconds));
    if (ready < 0 && errno != EINTR)
        throw SocketError::fromCode(errno);
    return ready > 0;
}

// SO_BINDTODEVICE: datagrams leave through the interface whatever the routing
// table says (the limited broadcast too), and only those that arrive on it are
// received. Since Linux 5.7 any user may bind a socket that is not yet bound to a
// device this way; older kernels demand CAP_NET_RAW and answer EPERM without it.
std::uint32_t tieToInterface(Handle socket, const NetworkInterface& networkInterface)
{
    const std::string& name = networkInterface.name;
    if (::setsockopt(socket, SOL_SOCKET, SO_BINDTODEVICE, name.c_str(), socklen_t(name.size())) != 0) {
        const int code = errno;
        const std::string failure = "Could not bind the socket to interface \"" + name + "\": ";
        if (code == EPERM)
            throw SocketError(code, failure + "permission denied. Linux before 5.7 allows this only to a program "
                                              "with the CAP_NET_RAW capability (or root).");
        if (code == ENODEV)
            throw SocketError(code, failure + "there is no such interface (any more).");
        throw SocketError(code, failure + errorText(code));
    }
    return 0;  // any local address: the device alone decides the way
}

long long receiveFrom(Handle socket, void* buffer, std::size_t capacity, sockaddr_in& source)
{
    socklen_t size = sizeof source;
    ssize_t received;
    do {
        received = ::recvfrom(socket, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&source), &size);
    } while (received < 0 && errno == EINTR);
    return received;
}

void discardOne(Handle socket)
{
    char byte;
    (void)::recv(socket, &byte, sizeof byte, MSG_DONTWAIT);
}

void closeSocket(Handle socket)
{
    ::close(socket);
}

}  // namespace net::sys
