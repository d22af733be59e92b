// The calls of the socket layer that differ on Windows (Winsock 2), each giving
// the same behaviour as on Linux.

#include "net/SystemSockets.h"

#include "net/NetworkInterface.h"
#include "net/SocketError.h"
#include "net/WideTextWin32.h"

#include <string>

namespace net::sys {

static_assert(kHostNotFound == WSAHOST_NOT_FOUND);

// Winsock wants WSAStartup before its first call. The process uses sockets until
// it ends, so the start is never undone.
void start()
{
    static const int failure = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (failure != 0)
        throw SocketError::fromCode(failure);
}

int lastError()
{
    return WSAGetLastError();
}

std::string errorText(int code)
{
    wchar_t* wide = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
    std::string text = length > 0 ? utf8(wide) : "Unknown error " + std::to_string(code);
    LocalFree(wide);
    // Windows ends its words with a line end, and mostly with a full stop before it.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text + ".";
}

Handle openDatagramSocket()
{
    // Not inherited by child processes, like SOCK_CLOEXEC on Linux.
    const SOCKET handle = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (handle == INVALID_SOCKET)
        throw SocketError::fromCode(WSAGetLastError());
    return handle;
}

bool waitReadableOnce(Handle socket, long milliseconds)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000};
    const int ready = ::select(0, &readable, nullptr, nullptr, &wait);
    if (ready == SOCKET_ERROR)
        throw SocketError::fromCode(WSAGetLastError());
    return ready > 0;
}

// IP_UNICAST_IF sends unicast through the interface whatever the routing table says;
// for IPv4 it wants the index in network byte order. Bound to the interface's own
// address, the socket's broadcasts leave through that interface too, and the
// replies to that address come back to it.
std::uint32_t tieToInterface(Handle socket, const NetworkInterface& networkInterface)
{
    const DWORD index = htonl(networkInterface.index);
    if (::setsockopt(socket, IPPROTO_IP, IP_UNICAST_IF, reinterpret_cast<const char*>(&index), sizeof index) ==
        SOCKET_ERROR) {
        const int code = WSAGetLastError();
        throw SocketError(code, "Could not bind the socket to interface \"" + networkInterface.name +
                                    "\": Socket Error # " + std::to_string(code) + " " + describeSocketError(code));
    }
    // Bound to any address: a station's interfaces all hold the same address, so the
    // address would name the first of them (Wine then ties the socket to that one).
    return 0;
}

long long receiveFrom(Handle socket, void* buffer, std::size_t capacity, sockaddr_in& source)
{
    int size = sizeof source;
    const int received =
        ::recvfrom(socket, static_cast<char*>(buffer), int(capacity), 0, reinterpret_cast<sockaddr*>(&source), &size);
    // A datagram longer than the buffer fills it and reports WSAEMSGSIZE; Linux
    // hands over the same cut datagram without an error, and so do we.
    if (received == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE)
        return (long long)capacity;
    return received;
}

void discardOne(Handle socket)
{
    // Winsock has no MSG_DONTWAIT: look first, so that an empty socket never blocks.
    try {
        if (!waitReadableOnce(socket, 0))
            return;
    } catch (const SocketError&) {
        return;
    }
    char byte;
    (void)::recv(socket, &byte, sizeof byte, 0);
}

void closeSocket(Handle socket)
{
    ::closesocket(socket);
}

}  // namespace net::sys
