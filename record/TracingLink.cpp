/*
 * Wraps an adapter link, passing each call to it while tracing and timing the traffic. Write opens
 * an exchange and the Read after it fills in that same entry, so the pair must run in that order
 * for a reply to be kept. Both go through passingErrors, which ties a failure to the latest
 * exchange. Trace lines end up in traceLine, which serves the stream and the record independently.
 */
#include "TracingLink.h"

#include "net/DatagramText.h"

#include <cstdio>

namespace record {

// Turns "a\r\nb" and "a\nb" alike into "a: b". The search can restart from the beginning each time
// because the replacement contains no newline.
std::string oneLine(std::string text)
{
    for (std::size_t at; (at = text.find('\n')) != std::string::npos;) {
        const bool crlf = at > 0 && text[at - 1] == '\r';
        text.replace(crlf ? at - 1 : at, crlf ? 2 : 1, ": ");
    }
    return text;
}

TracingLink::TracingLink(zenvar::AdapterLink& link, std::ostream* trace, OperationRecord* record)
    : link_(link), trace_(trace), record_(record)
{
}

void TracingLink::startOperation(OperationRecord* record)
{
    record_ = record;
    start_ = Clock::now();
    exchanges_.clear();
}

void TracingLink::SetHost(const std::string& host)
{
    link_.SetHost(host);
}

void TracingLink::SetTimeout(std::uint32_t milliseconds)
{
    link_.SetTimeout(milliseconds);
}

bool TracingLink::Open()
{
    return link_.Open();
}

void TracingLink::Close()
{
    link_.Close();
}

// Only exceptions derived from std::exception are traced; the bare throw passes the original
// object on with its type intact.
template <typename Transfer>
std::uint32_t TracingLink::passingErrors(Transfer transfer)
{
    try {
        return transfer();
    } catch (const std::exception& error) {
        const std::string text = oneLine(error.what());
        traceLine("! " + link_.Peer() + " " + text);
        if (!exchanges_.empty())
            exchanges_.back().error = text;
        throw;
    }
}

std::uint32_t TracingLink::Write(const void* Buf, std::int32_t Count)
{
    // Added before sending, so that a failed send finds its own command at the back of the list. A
    // negative Count is kept as an empty command.
    Exchange& exchange = exchanges_.emplace_back();
    exchange.command.assign(static_cast<const char*>(Buf), std::size_t(Count > 0 ? Count : 0));
    exchange.timeout = link_.ReadTimeout();
    const std::uint32_t written = passingErrors([&] { return link_.Write(Buf, Count); });
    lastWrite_ = Clock::now();
    if (tracing())
        traceLine("> " + link_.Peer() + " " + std::to_string(exchange.command.size()) + " " +
                  net::datagramText(exchange.command));
    return written;
}

std::uint32_t TracingLink::Read(void* Buf, std::int32_t Count)
{
    const std::uint32_t received = passingErrors([&] { return link_.Read(Buf, Count); });
    // Taken before the reply is traced, so formatting it does not lengthen the measured time.
    const auto roundTrip = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - lastWrite_);
    if (tracing())
        traceReply(received);
    // With no write since the operation started there is no exchange to fill, and the round trip
    // is dropped. A second read after one write overwrites the first one's result.
    if (!exchanges_.empty()) {
        Exchange& exchange = exchanges_.back();
        exchange.received = std::int32_t(received);
        exchange.roundTrip = roundTrip;
        // Read again here because SetTimeout may have been called since the write.
        exchange.timeout = link_.ReadTimeout();
        exchange.sender = link_.LastSender();
    }
    return received;
}

std::span<const std::uint8_t> TracingLink::LastDatagram() const
{
    return link_.LastDatagram();
}

void TracingLink::PurgeIn()
{
    link_.PurgeIn();
}

void TracingLink::traceReply(std::uint32_t received)
{
    if (received == 0) {
        traceLine("- " + link_.Peer() + " no reply within " + std::to_string(link_.ReadTimeout()) + " ms");
        return;
    }
    const auto datagram = link_.LastDatagram();
    traceLine("< " + link_.LastSender().toString() + " " + std::to_string(datagram.size()) + " " +
              net::datagramText(std::string(datagram.begin(), datagram.end())));
}


void TracingLink::traceLine(const std::string& text)
{
    if (trace_ != nullptr) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%.6f ", std::chrono::duration<double>(Clock::now() - start_).count());
        *trace_ << stamp << text << std::endl;  // flushed: a killed run keeps its trace
    }
    // Timed by the record's own clock, as its other lines are.
    if (record_ != nullptr)
        record_->note(text);
}

}  // namespace record
