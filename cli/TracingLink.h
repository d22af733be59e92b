#pragma once

#include "link/AdapterLink.h"
#include "net/UdpSocket.h"

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace flash {

// A link, with a record of what crosses it. Every datagram sent and received
// goes to the trace the moment it crosses, one flushed line each, so that the trace
// of a run that hangs or is killed is still whole up to that moment:
//   <seconds since start> > <peer> <length> <bytes>       sent
//   <seconds since start> < <peer> <length> <bytes>       received
//   <seconds since start> - <peer> no reply within <ms> ms
//   <seconds since start> ! <peer> <the system's error>
// Bytes outside printable ASCII, and "\", are written \xNN. Every exchange (a command
// and the read that follows it) is also kept with its round-trip time.
class TracingLink : public zenvar::AdapterLink {
public:
    // trace may be null: then only the exchanges are kept.
    TracingLink(zenvar::AdapterLink& link, std::ostream* trace);

    struct Exchange {
        std::string command;
        std::int32_t received = 0;  // 0: no reply
        std::chrono::microseconds roundTrip{0};
        std::uint32_t timeout = 0;  // ms, the read's wait
        net::Endpoint sender;       // who answered
        std::string error;          // what the system reported instead of a reply
    };
    const std::vector<Exchange>& exchanges() const { return exchanges_; }

    void SetHost(const std::string& host) override;
    void SetTimeout(std::uint32_t milliseconds) override;
    bool Open() override;
    void Close() override;
    std::uint32_t Write(const void* Buf, std::int32_t Count) override;
    std::uint32_t Read(void* Buf, std::int32_t Count) override;
    std::span<const std::uint8_t> LastDatagram() const override;
    void PurgeIn() override;
    std::string Peer() const override { return link_.Peer(); }
    net::Endpoint LastSender() const override { return link_.LastSender(); }
    std::uint32_t ReadTimeout() const override { return link_.ReadTimeout(); }

private:
    using Clock = std::chrono::steady_clock;
    // Both only with a trace: formatting every block would cost the update time.
    void traceReply(std::uint32_t received);
    void traceLine(const std::string& text);

    zenvar::AdapterLink& link_;
    std::ostream* trace_;
    const Clock::time_point start_ = Clock::now();
    std::vector<Exchange> exchanges_;
    Clock::time_point lastWrite_;
};

// A socket error's text on one line: "Socket Error # 111: Connection refused."
std::string oneLine(std::string text);

}  // namespace flash
