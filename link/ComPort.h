#pragma once

#include "link/AdapterLink.h"
#include "net/UdpSocket.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace zenvar {

// The UDP client that owns the link's socket while the link is open.
struct TUDPClient {
    net::UdpSocket Socket;
    net::Endpoint Peer;             // where datagrams go
    bool BroadcastEnabled = false;  // untied socket that sends to the broadcast address
    std::int32_t BufferSize = 0;    // recorded for InQueCount only
};

// The adapter link over UDP: one endpoint behind the interface of a serial port.
// Each Write sends one datagram; each Read returns at most one datagram.
class TCOMPort : public AdapterLink {
public:
    // Every receive lands in a block of this size first; a longer datagram is cut
    // to its first kReceiveBlockSize bytes (the rest is dropped by the system).
    static constexpr std::int32_t kReceiveBlockSize = 2048;

    std::string Host = kAdapterHost;
    std::uint16_t Port = 11880;
    std::uint32_t Timeout = 1000;  // milliseconds, read afresh by every Read
    // The interface to talk through alone, by its name as the system shows it or its
    // index; empty: whichever the routing table picks.
    std::string InterfaceName;
    std::unique_ptr<TUDPClient> UDPClient;
    bool Enabled = false;

    void SetHost(const std::string& host) override { Host = host; }
    void SetTimeout(std::uint32_t milliseconds) override { Timeout = milliseconds; }
    std::uint32_t ReadTimeout() const override { return Timeout; }

    // Opens afresh on a new socket with the current Host, Port and InterfaceName,
    // closing first when open. Socket failures are raised and leave the link
    // closed, and so is net::InterfaceError for an InterfaceName that is unknown or
    // has no IPv4 address; otherwise the result is true.
    bool Open() override;
    void Close() override;

    std::uint32_t Write(const void* Buf, std::int32_t Count) override;

    // Waits up to Timeout ms for one datagram. Places at most Count bytes of it in
    // Buf (Count is Buf's capacity) and returns the datagram's full received length,
    // at most kReceiveBlockSize; 0 when nothing came in time, with Buf untouched.
    // The whole datagram stays readable through LastDatagram until the next Read.
    std::uint32_t Read(void* Buf, std::int32_t Count) override;
    std::span<const std::uint8_t> LastDatagram() const override;
    // Where the datagram the last Read took came from: the adapter, or in broadcast
    // use whoever answered.
    net::Endpoint LastSender() const override { return lastSender_; }
    // The connected peer while open, Host and Port otherwise.
    std::string Peer() const override;

    // Drops the datagram at the head of the input, if one waits; the protocol
    // purges before its exchanges.
    void PurgeIn() override;
    // The rest of a serial port's manner, which the protocol does not use:
    // InQueCount is the receive buffer size Open records (not what waits), -1 when
    // closed; OutQueCount is 0 (-1 when closed); PurgeOut does nothing.
    std::int32_t InQueCount() const;
    std::int32_t OutQueCount() const;
    void PurgeOut();

private:
    void requireOpen() const;

    std::uint8_t receiveBlock_[kReceiveBlockSize] = {};
    std::int32_t lastLength_ = 0;
    net::Endpoint lastSender_;
};

}  // namespace zenvar
