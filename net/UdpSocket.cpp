#include "net/UdpSocket.h"

#include "net/SocketError.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <utility>

namespace net {
namespace {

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
    throw SocketError::fromCode(errno);
}

// Four decimal numbers from 0 to 255 separated by dots, nothing else.
bool parseDottedQuad(const std::string& text, std::uint32_t& address)
{
    std::uint32_t result = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        std::size_t start = i;
        unsigned value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
            value = value * 10 + unsigned(text[i] - '0');
            ++i;
        }
        if (i == start || value > 255)
            return false;
        result = (result << 8) | value;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.')
                return false;
            ++i;
        }
    }
    if (i != text.size())
        return false;
    address = result;
    return true;
}

}  // namespace

std::string Endpoint::toString() const
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF) + ":" +
           std::to_string(port);
}

std::uint32_t resolveIPv4(const std::string& host)
{
    std::uint32_t address = 0;
    if (parseDottedQuad(host, address))
        return address;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // No host name is empty or holds blanks or NULs; the resolver would otherwise
    // read "127.0.0.1 " as an address.
    if (host.empty() || host.find_first_of(std::string(" \t\r\n\v\f\0", 7)) != std::string::npos ||
        getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        throw SocketError::fromCode(kHostNotFound);
    address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return address;
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

UdpSocket::~UdpSocket()
{
    close();
}

UdpSocket UdpSocket::bound(const Endpoint& local)
{
    int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        raiseLastError();
    UdpSocket socket(handle);
    sockaddr_in address = toSockaddr(local);
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        int code = errno;
        if (code == EADDRINUSE)
            throw SocketError(code, "Could not bind socket. Address and port are already in use.");
        throw SocketError::fromCode(code);
    }
    return socket;
}

bool UdpSocket::isOpen() const
{
    return handle_ >= 0;
}

Endpoint UdpSocket::localEndpoint() const
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (::getsockname(handle_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        raiseLastError();
    return fromSockaddr(address);
}

void UdpSocket::connect(const Endpoint& peer)
{
    sockaddr_in address = toSockaddr(peer);
    if (::connect(handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        raiseLastError();
}

void UdpSocket::permitBroadcast()
{
    int on = 1;
    if (::setsockopt(handle_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        raiseLastError();
}

void UdpSocket::send(const void* data, std::size_t size)
{
    if (::send(handle_, data, size, MSG_NOSIGNAL) < 0)
        raiseLastError();
}

void UdpSocket::sendTo(const void* data, std::size_t size, const Endpoint& peer)
{
    sockaddr_in address = toSockaddr(peer);
    if (::sendto(handle_, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                 sizeof address) < 0)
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
        pollfd entry{handle_, POLLIN, 0};
        int ready = ::poll(&entry, 1, int(left > INT_MAX ? INT_MAX : left));
        if (ready > 0)
            return true;  // readable, or a pending error that the receive will raise
        if (ready < 0 && errno != EINTR)
            raiseLastError();
        if (left == 0 || Clock::now() >= deadline)
            return false;
    }
}

Datagram UdpSocket::receive(void* buffer, std::size_t capacity)
{
    sockaddr_in source{};
    socklen_t size = sizeof source;
    ssize_t received;
    do {
        received = ::recvfrom(handle_, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&source), &size);
    } while (received < 0 && errno == EINTR);
    if (received < 0)
        raiseLastError();
    return {std::size_t(received), fromSockaddr(source)};
}

void UdpSocket::discard()
{
    char byte;
    (void)::recv(handle_, &byte, sizeof byte, MSG_DONTWAIT);
}

void UdpSocket::close()
{
    if (handle_ >= 0) {
        ::close(handle_);
        handle_ = -1;
    }
}

}  // namespace net
