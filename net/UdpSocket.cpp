// The socket layer, the same on every system; the calls that differ are in
// net::sys (SystemSockets.h).

#include "net/UdpSocket.h"

#include "net/HostLookup.h"
#include "net/NetworkInterface.h"
#include "net/SocketError.h"
#include "net/SystemSockets.h"

#include <chrono>
#include <utility>

namespace net {
namespace {

// Four decimal numbers from 0 to 255 separated by dots, nothing else.
bool parseDottedQuad(const std::string& text, std::uint32_t& address)
{
    std::uint32_t result = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        std::size_t start = i;
        unsigned value = 0;
        // At most three digits are taken, so value never exceeds 999 and cannot overflow. A fourth
        // digit is left for the dot or end check to refuse. Leading zeros stay decimal: "010" is
        // 10.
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
    // Written only once the whole text has passed, so a refused text leaves the caller's value
    // alone.
    address = result;
    return true;
}

// Endpoint keeps host byte order and the socket API wants network order; this function and
// fromSockaddr are where endpoints cross over.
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

// Call it straight after the failing call, since another socket call may replace the thread's last
// error.
[[noreturn]] void raiseLastError()
{
    throw SocketError::fromCode(sys::lastError());
}

void bindTo(sys::Handle socket, const Endpoint& local)
{
    const sockaddr_in address = toSockaddr(local);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int code = sys::lastError();
        // Only the text is special here; the error still carries the system's number, so callers
        // can test code() as usual.
        if (code == NET_ERROR(EADDRINUSE))
            throw SocketError(code, "Could not bind socket. Address and port are already in use.");
        throw SocketError::fromCode(code);
    }
}

}  // namespace

std::optional<std::uint32_t> lookUpIPv4(const std::string& host)
{
    // Name resolution is a Winsock call too, and may run before any socket has been opened.
    sys::start();
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    // Copied out before freeaddrinfo releases the list it lies in.
    const std::uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return address;
}

std::string Endpoint::toString() const
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF) + ":" +
           std::to_string(port);
}

std::uint32_t resolveIPv4(const std::string& host)
{
    std::uint32_t address = 0;
    // A literal address returns here without touching the resolver.
    if (parseDottedQuad(host, address))
        return address;

    // No host name is empty or holds blanks or NULs; the resolver would otherwise
    // read "127.0.0.1 " as an address.
    if (host.empty() || host.find_first_of(std::string(" \t\r\n\v\f\0", 7)) != std::string::npos)
        throw SocketError::fromCode(kHostNotFound);
    const std::optional<std::uint32_t> found = lookUpIPv4(host);
    if (!found)
        throw SocketError::fromCode(kHostNotFound);
    return *found;
}

// The source is left at -1, so just one object ever closes the handle.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept
{
    // Without this test, moving a socket onto itself would close it.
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

bool UdpSocket::isOpen() const
{
    return handle_ != -1;
}

UdpSocket UdpSocket::bound(const Endpoint& local)
{
    sys::start();
    // The handle gets its owner at once: if the bind throws, the destructor closes it.
    UdpSocket socket{std::intptr_t(sys::openDatagramSocket())};
    bindTo(sys::native(socket.handle_), local);
    return socket;
}

UdpSocket UdpSocket::boundToInterface(const NetworkInterface& networkInterface)
{
    sys::start();
    UdpSocket socket{std::intptr_t(sys::openDatagramSocket())};
    // Comes before the bind because it supplies the address to bind to.
    const std::uint32_t localAddress = sys::tieToInterface(sys::native(socket.handle_), networkInterface);
    bindTo(sys::native(socket.handle_), {localAddress, 0});
    return socket;
}

Endpoint UdpSocket::localEndpoint() const
{
    // After a bind to port 0, this is how the caller learns the port the system chose.
    sockaddr_in address{};
    sys::AddressLength size = sizeof address;
    if (::getsockname(sys::native(handle_), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        raiseLastError();
    return fromSockaddr(address);
}

void UdpSocket::connect(const Endpoint& peer)
{
    const sockaddr_in address = toSockaddr(peer);
    if (::connect(sys::native(handle_), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        raiseLastError();
}

void UdpSocket::permitBroadcast()
{
    const int on = 1;
    if (::setsockopt(sys::native(handle_), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) != 0)
        raiseLastError();
}

void UdpSocket::send(const void* data, std::size_t size)
{
    if (::send(sys::native(handle_), static_cast<const char*>(data), sys::BufferLength(size), sys::kSendFlags) < 0)
        raiseLastError();
}

void UdpSocket::sendTo(const void* data, std::size_t size, const Endpoint& peer)
{
    const sockaddr_in address = toSockaddr(peer);
    if (::sendto(sys::native(handle_), static_cast<const char*>(data), sys::BufferLength(size), sys::kSendFlags,
                 reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0)
        raiseLastError();
}

bool UdpSocket::waitReadable(std::uint32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Rounded up: with 0.4 ms left, truncation would give 0 and end the wait before the
        // deadline. With a timeout of 0 the socket is still checked once.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Past the deadline the difference can be negative, which poll would take as a wait
        // without end.
        if (left < 0)
            left = 0;
        // Readable, or a pending error that the receive will raise.
        if (sys::waitReadableOnce(sys::native(handle_), long(left)))
            return true;
        // The wait may end a little early, or for a signal: wait out the rest.
        if (left == 0 || Clock::now() >= deadline)
            return false;
    }
}

Datagram UdpSocket::receive(void* buffer, std::size_t capacity)
{
    sockaddr_in source{};
    const long long received = sys::receiveFrom(sys::native(handle_), buffer, capacity, source);
    // Zero is no failure: a datagram may be empty, and then has length 0 and a valid source.
    if (received < 0)
        raiseLastError();
    return {std::size_t(received), fromSockaddr(source)};
}

void UdpSocket::discard()
{
    sys::discardOne(sys::native(handle_));
}

void UdpSocket::close()
{
    if (isOpen()) {
        sys::closeSocket(sys::native(handle_));
        // Makes a second close, or the destructor after a close, do nothing; the system may
        // already have given the same number to another socket or file.
        handle_ = -1;
    }
}

}  // namespace net
