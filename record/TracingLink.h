#pragma once

#include "OperationRecord.h"
#include "link/AdapterLink.h"
#include "net/UdpSocket.h"

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace record {

// A link that tells what crosses it. Every datagram sent and received goes to the
// trace and to the operation's record the moment it crosses, one flushed line each,
// so that both are whole up to the moment a run hangs or is killed:
//   <seconds since start> > <peer> <length> <bytes>       sent
//   <seconds since start> < <peer> <length> <bytes>       received
//   <seconds since start> - <peer> no reply within <ms> ms
//   <seconds since start> ! <peer> <the system's error>   a send or read that failed
// The trace counts the seconds from its operation's start (the link's making or
// startOperation), the record from the record's own start, as all its lines do.
// Bytes outside printable ASCII, and "\", are written \xNN. Every exchange (a command
// and the read that follows it) is also kept with its round-trip time.
class TracingLink : public zenvar::AdapterLink {
public:
    // trace and record may be null: then only the exchanges are kept.
    TracingLink(zenvar::AdapterLink& link, std::ostream* trace, OperationRecord* record = nullptr);

    // A new operation over the same link (the window's next click): its lines go to
    // record (none when null), the trace's are timed from now, and the exchanges start
    // afresh.
    void startOperation(OperationRecord* record);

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
    // Both only with a trace or a record: formatting every block costs time.
    bool tracing() const { return trace_ != nullptr || record_ != nullptr; }
    void traceReply(std::uint32_t received);
    // Runs a send or a read; what it raises is traced, kept with its exchange and
    // passed on.
    template <typename Transfer>
    std::uint32_t passingErrors(Transfer transfer);
    void traceLine(const std::string& text);

    zenvar::AdapterLink& link_;
    std::ostream* trace_;
    OperationRecord* record_;
    Clock::time_point start_ = Clock::now();
    std::vector<Exchange> exchanges_;
    Clock::time_point lastWrite_;
};

// A socket error's text on one line, whichever line ends it has: "Socket Error # 111: Connection refused."
std::string oneLine(std::string text);

}  // namespace record
