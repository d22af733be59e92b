#include "support/ScriptedLink.h"

#include "net/DatagramText.h"
#include "net/NetworkInterface.h"
#include "net/SocketError.h"

#include <algorithm>
#include <cstring>

std::string shownBytes(const std::string& bytes)
{
    // Exactly 40 bytes are still shown as text; 41 become "<41 bytes>".
    return bytes.size() > 40 ? "<" + std::to_string(bytes.size()) + " bytes>" : net::datagramText(bytes);
}

ScriptedLink::ScriptedLink(sim::SimOptions options) : adapter(std::move(options)) {}

std::vector<std::string> ScriptedLink::sentCommands() const
{
    std::vector<std::string> commands;
    // Length alone marks a data command: one encoded block is 1024 characters.
    for (const std::string& datagram : written)
        commands.push_back(datagram.size() == 1024 ? kDataCommand : datagram);
    return commands;
}

zenvar::Pause ScriptedLink::pause()
{
    // The returned function keeps a pointer to this link, so the link must outlive it.
    return [this](std::chrono::milliseconds duration) {
        events.push_back("pause " + std::to_string(duration.count()));
        now_ += duration;
    };
}

void ScriptedLink::SetHost(const std::string& host)
{
    events.push_back("host " + host);
    host_ = host;
}

void ScriptedLink::SetTimeout(std::uint32_t milliseconds)
{
    events.push_back("timeout " + std::to_string(milliseconds));
    timeout_ = milliseconds;
}

bool ScriptedLink::Open()
{
    if (beforeOpen)
        beforeOpen();
    if (interfaceGone) {
        events.push_back("open: no interface");
        throw net::InterfaceError("bench", net::InterfaceError::Reason::Unknown, {});
    }
    if (openFails) {
        events.push_back("open fails");
        return false;
    }
    input_.clear();  // a new socket
    open_ = true;
    events.push_back("open");
    if (auto strays = strayAfterOpen.find(++opens_); strays != strayAfterOpen.end())
        for (const std::string& stray : strays->second)
            arrive(now_, stray);
    return true;
}

void ScriptedLink::Close()
{
    if (!open_)
        return;
    input_.clear();
    open_ = false;
    events.push_back("close");
}

std::uint32_t ScriptedLink::Write(const void* Buf, std::int32_t Count)
{
    requireOpen("write");
    if (++writes_ == raiseOnWrite) {
        events.push_back("write raises");
        throw net::SocketError::fromCode(net::kNetworkUnreachable);
    }
    const std::string datagram(static_cast<const char*>(Buf), std::size_t(std::max(Count, 0)));
    if (beforeWrite)
        beforeWrite(datagram);
    if (interfaceGone) {
        events.push_back("write: network down");
        throw net::SocketError::fromCode(net::kNetworkDown);
    }
    written.push_back(datagram);
    sim::AdapterModel::Answer answer = adapter.answer(datagram);
    events.push_back("write " + (answer.dataBlock > 0 ? "<data block " + std::to_string(answer.dataBlock) + ">"
                                                      : shownBytes(datagram)));
    if (!scriptedReplies.empty()) {
        answer.reply = scriptedReplies.front();
        if (answer.reply->empty())
            answer.reply.reset();
        scriptedReplies.pop_front();
    }
    if (answer.reply) {
        const std::chrono::milliseconds answered = (answersInTurn ? std::max(now_, busyUntil_) : now_) +
                                                   adapter.options().replyDelay;
        busyUntil_ = answered;
        arrive(answered, *answer.reply);
    }
    if (afterWrite)
        afterWrite(datagram);
    return std::uint32_t(datagram.size());
}

std::uint32_t ScriptedLink::Read(void* Buf, std::int32_t Count)
{
    requireOpen("read");
    const int number = ++reads_;
    if (number == raiseOnRead) {
        events.push_back("read " + std::to_string(timeout_) + " raises");
        throw net::SocketError::fromCode(raisedCode);
    }
    std::uint32_t received = 0;
    const std::string prefix = "read " + std::to_string(timeout_) + " -> ";
    // A reply due exactly at the time-out is still taken: at time 0 with a time-out of 1000, one
    // due at 1000 is read, and one due at 1001 stays queued while the clock moves to 1000.
    if (input_.empty() || input_.front().at > now_ + std::chrono::milliseconds(timeout_)) {
        now_ += std::chrono::milliseconds(timeout_);
        events.push_back(prefix + "nothing");
    } else {
        const Arrival arrival = input_.front();
        input_.pop_front();
        // A datagram that was already waiting has an earlier time, and the clock must not run
        // backwards.
        now_ = std::max(now_, arrival.at);
        last_.assign(arrival.bytes.begin(), arrival.bytes.end());
        // Only the copy into Buf is cut to Count; the return value and LastDatagram() still give
        // the whole datagram.
        const auto placed = std::min<std::size_t>(arrival.bytes.size(), std::size_t(std::max(Count, 0)));
        std::memcpy(Buf, arrival.bytes.data(), placed);
        events.push_back(prefix + shownBytes(arrival.bytes));
        received = std::uint32_t(arrival.bytes.size());
    }
    // Queued once this read has its result, so the earliest that can see them is the next read or
    // purge.
    if (auto strays = strayAfterRead.find(number); strays != strayAfterRead.end())
        for (const std::string& stray : strays->second)
            arrive(now_, stray);
    return received;
}

std::span<const std::uint8_t> ScriptedLink::LastDatagram() const
{
    return last_;
}

void ScriptedLink::PurgeIn()
{
    if (!open_)
        return;
    // One call drops at most one datagram, and only one that has arrived by now; a reply still on
    // its way survives the purge.
    if (!input_.empty() && input_.front().at <= now_) {
        events.push_back("purge drops " + shownBytes(input_.front().bytes));
        input_.pop_front();
        return;
    }
    events.push_back("purge");
}

void ScriptedLink::requireOpen(const char* operation)
{
    // The real link has no socket to use then; a protocol that gets here is wrong.
    if (!open_) {
        events.push_back(std::string(operation) + " on a closed link");
        throw net::SocketError::fromCode(net::kNotConnected);
    }
}

void ScriptedLink::arrive(std::chrono::milliseconds at, std::string bytes)
{
    if (!open_)
        return;  // nobody listens
    // Inserts before the first strictly later arrival, so datagrams with equal times keep the
    // order they were queued in.
    auto place = std::find_if(input_.begin(), input_.end(), [&](const Arrival& waiting) { return waiting.at > at; });
    input_.insert(place, Arrival{at, std::move(bytes)});
}
