// The parts of the socket layer that are the same on every platform.

#include "net/UdpSocket.h"

#include "net/HostLookup.h"
#include "net/SocketError.h"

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

    // No host name is empty or holds blanks or NULs; the resolver would otherwise
    // read "127.0.0.1 " as an address.
    if (host.empty() || host.find_first_of(std::string(" \t\r\n\v\f\0", 7)) != std::string::npos)
        throw SocketError::fromCode(kHostNotFound);
    const std::optional<std::uint32_t> found = lookUpIPv4(host);
    if (!found)
        throw SocketError::fromCode(kHostNotFound);
    return *found;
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

bool UdpSocket::isOpen() const
{
    return handle_ != -1;
}

}  // namespace net
