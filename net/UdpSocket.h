#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace net {

// An IPv4 address and port, both in host byte order.
struct Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;

    bool operator==(const Endpoint&) const = default;
    std::string toString() const;
};

struct NetworkInterface;

inline constexpr std::uint32_t kBroadcastAddress = 0xFFFFFFFFu;
inline constexpr std::uint32_t kLoopbackAddress = 0x7F000001u;

// Turns a host text into an IPv4 address: four decimal numbers from 0 to 255 are
// taken as they stand; any other text goes through name resolution and the first
// IPv4 address returned is used. Raises SocketError "Host not found." otherwise.
std::uint32_t resolveIPv4(const std::string& host);

// What one receive took off the socket.
struct Datagram {
    std::size_t length = 0;  // bytes placed in the caller's block (at most its capacity)
    Endpoint source;
};

// One IPv4 datagram socket. The socket layer (this class, SocketError and the
// per-system calls behind SystemSockets.h) is the only place that calls the
// operating system's socket API; every failure becomes a SocketError.
class UdpSocket {
public:
    UdpSocket() = default;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    ~UdpSocket();

    // Makes a socket bound to the given local address and port; port 0 lets the
    // system choose. When no port can be bound the error says so in plain words.
    static UdpSocket bound(const Endpoint& local);
    // Makes a socket, on a port the system chooses, that sends and receives through
    // the one interface alone, broadcasts included, whatever the routing table says.
    // Linux: SO_BINDTODEVICE. Windows: IP_UNICAST_IF and a bind to the interface's
    // first IPv4 address. A system that refuses raises a SocketError naming the
    // interface and why.
    static UdpSocket boundToInterface(const NetworkInterface& networkInterface);

    bool isOpen() const;
    Endpoint localEndpoint() const;

    // Ties the socket to one peer: sends go there, and only its datagrams arrive.
    void connect(const Endpoint& peer);
    void permitBroadcast();

    void send(const void* data, std::size_t size);
    void sendTo(const void* data, std::size_t size, const Endpoint& peer);

    // Waits up to timeoutMs (0: not at all) until a datagram can be taken.
    bool waitReadable(std::uint32_t timeoutMs);
    // Takes one datagram, copying at most capacity bytes; the rest of a longer
    // datagram is dropped. The result's length is what was copied.
    Datagram receive(void* buffer, std::size_t capacity);
    // Takes one datagram off the socket and drops it; failures are ignored.
    void discard();

    void close();

private:
    explicit UdpSocket(std::intptr_t handle) : handle_(handle) {}
    // A file descriptor, or a Winsock SOCKET; -1 (INVALID_SOCKET as well) when closed.
    std::intptr_t handle_ = -1;
};

}  // namespace net
