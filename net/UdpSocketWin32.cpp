// The socket layer on Windows: Winsock 2, with the same behaviour as on Linux.

#include "net/UdpSocket.h"

#include "net/HostLookup.h"
#include "net/SocketError.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>

namespace net {
namespace {

// Winsock wants WSAStartup before its first call. The process uses sockets until
// it ends, so the start is never undone.
void startWinsock()
{
    static const int failure = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (failure != 0)
        throw SocketError::fromCode(failure);
}

SOCKET native(std::intptr_t handle)
{
    return SOCKET(handle);
}

sockaddr_in toSockaddr(const Endpoint& endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(endpoint.address);
    address.sin_port = htons(endpoint.port);
    return address;
}

Endpoint fromSockaddr(const sockaddr_in& address)
{
    return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

[[noreturn]] void raiseLastError()
{
    throw SocketError::fromCode(WSAGetLastError());
}

void setOption(SOCKET socket, int option)
{
    const BOOL on = TRUE;
    if (::setsockopt(socket, SOL_SOCKET, option, reinterpret_cast<const char*>(&on), sizeof on) == SOCKET_ERROR)
        raiseLastError();
}

// select() on the one socket; false when the time-out passed first.
bool selectReadable(SOCKET socket, long milliseconds)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000};
    const int ready = ::select(0, &readable, nullptr, nullptr, &wait);
    if (ready == SOCKET_ERROR)
        raiseLastError();
    return ready > 0;
}

}  // namespace

std::optional<std::uint32_t> lookUpIPv4(const std::string& host)
{
    startWinsock();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    const std::uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return address;
}

UdpSocket UdpSocket::bound(const Endpoint& local)
{
    startWinsock();
    // Not inherited by child processes, like SOCK_CLOEXEC on Linux.
    const SOCKET handle = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (handle == INVALID_SOCKET)
        raiseLastError();
    UdpSocket socket{std::intptr_t(handle)};
    sockaddr_in address = toSockaddr(local);
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR) {
        const int code = WSAGetLastError();
        if (code == WSAEADDRINUSE)
            throw SocketError(code, "Could not bind socket. Address and port are already in use.");
        throw SocketError::fromCode(code);
    }
    return socket;
}

Endpoint UdpSocket::localEndpoint() const
{
    sockaddr_in address{};
    int size = sizeof address;
    if (::getsockname(native(handle_), reinterpret_cast<sockaddr*>(&address), &size) == SOCKET_ERROR)
        raiseLastError();
    return fromSockaddr(address);
}

void UdpSocket::connect(const Endpoint& peer)
{
    sockaddr_in address = toSockaddr(peer);
    if (::connect(native(handle_), reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR)
        raiseLastError();
}

void UdpSocket::permitBroadcast()
{
    setOption(native(handle_), SO_BROADCAST);
}

void UdpSocket::send(const void* data, std::size_t size)
{
    if (::send(native(handle_), static_cast<const char*>(data), int(size), 0) == SOCKET_ERROR)
        raiseLastError();
}

void UdpSocket::sendTo(const void* data, std::size_t size, const Endpoint& peer)
{
    sockaddr_in address = toSockaddr(peer);
    if (::sendto(native(handle_), static_cast<const char*>(data), int(size), 0,
                 reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR)
        raiseLastError();
}

bool UdpSocket::waitReadable(std::uint32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0)
            left = 0;
        // Readable, or a pending error that the receive will raise.
        if (selectReadable(native(handle_), long(left)))
            return true;
        // select may come back a little early; wait out the rest.
        if (left == 0 || Clock::now() >= deadline)
            return false;
    }
}

Datagram UdpSocket::receive(void* buffer, std::size_t capacity)
{
    sockaddr_in source{};
    int size = sizeof source;
    const int received = ::recvfrom(native(handle_), static_cast<char*>(buffer), int(capacity), 0,
                                    reinterpret_cast<sockaddr*>(&source), &size);
    if (received != SOCKET_ERROR)
        return {std::size_t(received), fromSockaddr(source)};
    // A datagram longer than the buffer fills it and reports WSAEMSGSIZE; Linux
    // hands over the same cut datagram without an error, and so do we.
    if (WSAGetLastError() == WSAEMSGSIZE)
        return {capacity, fromSockaddr(source)};
    raiseLastError();
}

void UdpSocket::discard()
{
    // Winsock has no MSG_DONTWAIT: look first, so that an empty socket never blocks.
    try {
        if (!selectReadable(native(handle_), 0))
            return;
    } catch (const SocketError&) {
        return;
    }
    char byte;
    (void)::recv(native(handle_), &byte, sizeof byte, 0);
}

void UdpSocket::close()
{
    if (isOpen()) {
        ::closesocket(native(handle_));
        handle_ = -1;
    }
}

}  // namespace net
