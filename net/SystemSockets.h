#pragma once

// The system's socket API under one set of names, for the socket layer's own
// sources: the shared logic (UdpSocket.cpp, SocketError.cpp) calls the functions
// that are the same everywhere directly, and the few that differ through net::sys,
// which each system implements in its own file (UdpSocketPosix.cpp, UdpSocketWin32.cpp).

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#endif

#include <cstddef>
#include <cstdint>
#include <string>

// Winsock's error numbers carry errno's names with WSA in front.
#ifdef _WIN32
#define NET_ERROR(name) WSA##name
#else
#define NET_ERROR(name) name
#endif

namespace net {
struct NetworkInterface;
}

namespace net::sys {

#ifdef _WIN32
using Handle = SOCKET;
using AddressLength = int;
using BufferLength = int;
inline constexpr int kSendFlags = 0;
#else
using Handle = int;
using AddressLength = socklen_t;
using BufferLength = std::size_t;
// A send to a closed peer must come back as an error, not as SIGPIPE.
inline constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

inline Handle native(std::intptr_t handle)
{
    return Handle(handle);
}

// Readies the system's sockets before their first use (WSAStartup on Windows).
void start();
// The number of the last failure of a socket call on this thread.
int lastError();
// The system's own words for an error number, ended with a full stop
// ("Operation not permitted."); never empty.
std::string errorText(int code);
// A new IPv4 datagram socket that child processes do not inherit; raises SocketError.
Handle openDatagramSocket();
// One wait of at most milliseconds for the socket to become readable (or to hold an
// error for the receive to raise). False when the time passed first or a signal
// cut the wait short; raises SocketError on failure.
bool waitReadableOnce(Handle socket, long milliseconds);
// One recvfrom: the bytes placed in buffer (at most capacity, the rest of a longer
// datagram being dropped), or -1 with lastError() telling why.
long long receiveFrom(Handle socket, void* buffer, std::size_t capacity, sockaddr_in& source);
// Makes the socket send and receive through networkInterface alone; returns the
// local address to bind it to. Raises SocketError naming the interface.
std::uint32_t tieToInterface(Handle socket, const NetworkInterface& networkInterface);
// Takes one waiting datagram off the socket without ever blocking; ignores failures.
void discardOne(Handle socket);
void closeSocket(Handle socket);

}  // namespace net::sys
