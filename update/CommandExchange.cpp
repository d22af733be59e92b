// Command framing: one command per datagram, one reply per datagram, and the echo
// that an adapter in simple bus mode puts in front of every reply.

#include "update/AdapterSession.h"

namespace zenvar {

AdapterSession::AdapterSession(AdapterLink& link, SessionObserver& observer, Pause pause)
    : link_(link), observer_(observer), pause_(std::move(pause)) {}

void AdapterSession::SendCommand(const std::string& Command)
{
    link_.Write(Command.data(), std::int32_t(Command.size()));
}

std::int32_t AdapterSession::StripEcho(std::int32_t EchoLength, std::int32_t ReceivedLength)
{
    if (!SimpleBusMode)
        return ReceivedLength;
    // A reply can be longer than Response (a data block's echo alone is 1,024
    // bytes). The link keeps the whole datagram, so the payload behind a long echo
    // is taken from there; nothing is ever written past Response.
    const auto datagram = link_.LastDatagram();
    const std::int32_t capacity = std::int32_t(Response.size());
    for (std::int32_t i = EchoLength; i < ReceivedLength; ++i) {
        const std::int32_t target = i - EchoLength;
        if (target >= capacity)
            break;
        if (i < capacity)
            Response[target] = Response[i];
        else if (std::size_t(i) < datagram.size())
            Response[target] = char(datagram[i]);
        else
            break;
    }
    return ReceivedLength - EchoLength;
}

std::int32_t AdapterSession::ExchangeCommand(const std::string& Command)
{
    CmdStr = Command;
    SendCommand(CmdStr);
    return std::int32_t(link_.Read(Response.data(), std::int32_t(Response.size())));
}

}  // namespace zenvar
