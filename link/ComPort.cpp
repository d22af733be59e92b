/*
 * Carries the adapter protocol over one UDP socket. Open resolves the host, makes the socket and
 * settles how Write sends: sendTo for the broadcast address, send on a connected socket for
 * anything else. Read takes each datagram whole into receiveBlock_, from which LastDatagram serves
 * it afterwards. Write and Read raise on a closed link, while Close and PurgeIn do nothing there.
 */
#include "link/ComPort.h"

#include "net/NetworkInterface.h"
#include "net/SocketError.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zenvar {

bool TCOMPort::Open()
{
    if (Enabled)
        Close();

    // The client stays local until every step has succeeded: when one raises, its destruction ends
    // the attempt and Enabled is still false.
    auto client = std::make_unique<TUDPClient>();
    const std::uint32_t address = net::resolveIPv4(Host);
    client->Socket = InterfaceName.empty() ? net::UdpSocket::bound({0, 0})
                                           : net::UdpSocket::boundToInterface(net::findInterface(InterfaceName));
    client->Peer = {address, Port};
    // A connected UDP socket takes datagrams from its peer alone. Answers to a broadcast come from
    // the units' own addresses, so that socket must stay unconnected.
    if (address == net::kBroadcastAddress) {
        client->Socket.permitBroadcast();
        client->BroadcastEnabled = true;
    } else {
        client->Socket.connect(client->Peer);
    }
    client->BufferSize = 4096;

    // Every failure above raises, so a link that gets here has its socket.
    UDPClient = std::move(client);
    Enabled = true;
    return true;
}

void TCOMPort::Close()
{
    if (!Enabled)
        return;
    UDPClient->Socket.close();
    Enabled = false;
    UDPClient.reset();
}

void TCOMPort::requireOpen() const
{
    // Write and Read are meant for an open link; a caller that goes on after a
    // failed Open gets the system's answer for an unconnected socket.
    if (!Enabled)
        throw net::SocketError::fromCode(net::kNotConnected);
}

std::uint32_t TCOMPort::Write(const void* Buf, std::int32_t Count)
{
    requireOpen();
    const std::size_t size = Count > 0 ? std::size_t(Count) : 0;
    std::vector<std::uint8_t> block(size);
    if (size > 0)
        std::memcpy(block.data(), Buf, size);
    if (UDPClient->BroadcastEnabled)
        UDPClient->Socket.sendTo(block.data(), block.size(), UDPClient->Peer);
    else
        UDPClient->Socket.send(block.data(), block.size());
    return std::uint32_t(size);
}

std::uint32_t TCOMPort::Read(void* Buf, std::int32_t Count)
{
    requireOpen();
    // A timeout leaves lastLength_ and lastSender_ as they were. An empty datagram also returns 0,
    // but sets both.
    if (!UDPClient->Socket.waitReadable(Timeout))
        return 0;
    const net::Datagram datagram = UDPClient->Socket.receive(receiveBlock_, sizeof receiveBlock_);
    lastLength_ = std::int32_t(datagram.length);
    lastSender_ = datagram.source;
    // With Count 8, a 20-byte datagram puts 8 bytes in Buf and returns 20; LastDatagram shows all
    // 20.
    const std::size_t placed = std::min<std::size_t>(datagram.length, Count > 0 ? std::size_t(Count) : 0);
    if (placed > 0)
        std::memcpy(Buf, receiveBlock_, placed);
    return std::uint32_t(datagram.length);
}

std::span<const std::uint8_t> TCOMPort::LastDatagram() const
{
    return {receiveBlock_, std::size_t(lastLength_)};
}

std::string TCOMPort::Peer() const
{
    return UDPClient ? UDPClient->Peer.toString() : Host + ":" + std::to_string(Port);
}

std::int32_t TCOMPort::InQueCount() const
{
    return Enabled ? UDPClient->BufferSize : -1;
}

std::int32_t TCOMPort::OutQueCount() const
{
    return Enabled ? 0 : -1;
}

void TCOMPort::PurgeIn()
{
    if (!Enabled)
        return;
    // A wait of 0 only polls, so purging an empty input does not wait for a datagram.
    if (UDPClient->Socket.waitReadable(0))
        UDPClient->Socket.discard();
}

void TCOMPort::PurgeOut() {}

}  // namespace zenvar
