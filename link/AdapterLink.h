#pragma once

#include "net/UdpSocket.h"

#include <cstdint>
#include <span>
#include <string>

namespace zenvar {

// Where an adapter answers on its own WiFi network, unless it was given another address.
inline constexpr char kAdapterHost[] = "192.168.4.1";
// The host text that makes the link send to every adapter on the network.
inline constexpr char kBroadcastHost[] = "255.255.255.255";

// What the adapter protocol needs of its link to the adapter: a datagram channel in
// the manner of a serial port. TCOMPort is the real one over UDP; tests pass a
// scripted one, and tools may wrap either to trace or time the traffic.
class AdapterLink {
public:
    virtual ~AdapterLink() = default;

    // Where the next Open sends: an IPv4 address, a host name, or "255.255.255.255".
    virtual void SetHost(const std::string& host) = 0;
    // The longest wait of a Read, in milliseconds; counts from the next Read on.
    virtual void SetTimeout(std::uint32_t milliseconds) = 0;

    // Opens afresh (closing first when open); false when no socket came of it.
    virtual bool Open() = 0;
    // Does nothing when the link is closed.
    virtual void Close() = 0;
    // Sends Count bytes of Buf as one datagram.
    virtual std::uint32_t Write(const void* Buf, std::int32_t Count) = 0;
    // Waits for one datagram and places at most Count bytes of it in Buf. Returns the
    // datagram's received length (which may exceed Count), or 0 when nothing came.
    virtual std::uint32_t Read(void* Buf, std::int32_t Count) = 0;
    // The whole datagram the last Read took, also the bytes beyond its Count.
    virtual std::span<const std::uint8_t> LastDatagram() const = 0;
    // Drops the datagram waiting at the head of the input, if there is one.
    virtual void PurgeIn() = 0;

    // For a record of the traffic: where datagrams go ("address:port"), who sent the
    // datagram the last Read took, and how long the next Read waits (ms).
    virtual std::string Peer() const = 0;
    virtual net::Endpoint LastSender() const = 0;
    virtual std::uint32_t ReadTimeout() const = 0;
};

}  // namespace zenvar
