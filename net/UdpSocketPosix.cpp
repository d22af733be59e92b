// The calls of the socket layer that differ on Linux.

#include "net/SystemSockets.h"

#include "net/SocketError.h"

#include <poll.h>
#include <unistd.h>

#include <climits>

namespace net::sys {

void start() {}

int lastError()
{
    return errno;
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
