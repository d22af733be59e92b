// Any datagram as the adapter's answer to any command, in either bus mode, taken
// the way the window takes it: TCOMPort::Read on a real loopback socket, then
// StripEcho, then the decoders that read the payload.
//
// Input: one selector byte, then the datagram.
//   bit 0     simple bus mode (replies begin with the echo of the command)
//   bits 1-7  which command is answered (modulo the number of commands)
// The datagram is sent from a peer socket before the command goes out, so the
// link's Read finds it at once and no run waits for a time-out.

#include "FuzzCheck.h"

#include "support/TestSupport.h"
#include "update/BlockCodec.h"
#include "update/Commands.h"
#include "update/DeviceType.h"

#include "net/UdpSocket.h"
#include "sim/BlockCodec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The largest payload of one IPv4 UDP datagram.
constexpr std::size_t kMaxDatagram = 65507;
// Marks the reply buffer's bytes that no reply has written.
constexpr char kUntouched = '\x5A';

std::string dataCommand()
{
    std::uint8_t block[kBlockBytes];
    for (int i = 0; i < kBlockBytes; ++i)
        block[i] = std::uint8_t(i * 7 + 3);
    std::string command(kBlockCharacters, '\0');
    encodeBlock(block, command.data());
    return command;
}

const std::vector<std::string>& commands()
{
    static const std::vector<std::string> all{
        kEchoProbe, kBootloaderQuery, kFirmwareQuery, kUpdateModeCommand, "P1.", dataCommand(), kEndCommand,
    };
    return all;
}

struct Rig {
    HeadlessWindow window;
    net::UdpSocket peer = net::UdpSocket::bound({net::kLoopbackAddress, 0});
    net::Endpoint link;

    Rig()
    {
        AdapterPort.Host = "127.0.0.1";
        AdapterPort.Port = peer.localEndpoint().port;
        AdapterPort.Timeout = 1000;
        FUZZ_CHECK(AdapterPort.Open());
        link = AdapterPort.UDPClient->Socket.localEndpoint();
    }
};

Rig& rig()
{
    static Rig* instance = new Rig;  // lives as long as the process, like AdapterPort
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Rig& r = rig();
    TfUpdate& form = *r.window.form;

    const bool simpleBus = data[0] & 1;
    const std::string& command = commands()[std::size_t(data[0] >> 1) % commands().size()];
    const std::string datagram(reinterpret_cast<const char*>(data + 1), std::min(size - 1, kMaxDatagram));

    form.SimpleBusMode = simpleBus;
    form.Response.fill(kUntouched);
    r.peer.sendTo(datagram.data(), datagram.size(), r.link);

    const std::int32_t received = TfUpdateAccess::ExchangeCommand(form, command);

    // The command went out as one datagram of exactly its bytes.
    std::vector<char> sent(kMaxDatagram);
    FUZZ_CHECK(r.peer.waitReadable(1000));
    const net::Datagram got = r.peer.receive(sent.data(), sent.size());
    FUZZ_CHECK(std::string(sent.data(), got.length) == command);
    FUZZ_CHECK(form.CmdStr == command);

    // Read reports the datagram's length, cut at the link's receive block; it places
    // no more than the reply buffer holds and leaves the rest of the buffer alone.
    const std::int32_t expected = std::int32_t(std::min<std::size_t>(datagram.size(), TCOMPort::kReceiveBlockSize));
    FUZZ_CHECK(received == expected);
    const std::size_t placed = std::min<std::size_t>(std::size_t(received), form.Response.size());
    FUZZ_CHECK(std::memcmp(form.Response.data(), datagram.data(), placed) == 0);
    FUZZ_CHECK(std::all_of(form.Response.begin() + std::ptrdiff_t(placed), form.Response.end(),
                           [](char c) { return c == kUntouched; }));
    const auto whole = AdapterPort.LastDatagram();
    FUZZ_CHECK(whole.size() == std::size_t(received));
    FUZZ_CHECK(std::memcmp(whole.data(), datagram.data(), whole.size()) == 0);

    const std::array<char, 128> before = form.Response;
    const std::int32_t echo = std::int32_t(form.CmdStr.size());
    const std::int32_t payload = TfUpdateAccess::StripEcho(form, echo, received);

    if (!simpleBus) {
        FUZZ_CHECK(payload == received);
        FUZZ_CHECK(form.Response == before);
    } else {
        FUZZ_CHECK(payload == received - echo);
        // The payload behind the echo lands at the front, as far as the buffer goes,
        // even when it lay beyond the buffer in the datagram; the bytes behind it keep
        // what they held.
        const std::int32_t moved = std::clamp<std::int32_t>(payload, 0, std::int32_t(form.Response.size()));
        for (std::int32_t i = 0; i < moved; ++i)
            FUZZ_CHECK(form.Response[std::size_t(i)] == datagram[std::size_t(echo + i)]);
        FUZZ_CHECK(std::equal(form.Response.begin() + moved, form.Response.end(), before.begin() + moved));
    }

    // The decoders read fixed positions of the payload, whatever it holds.
    try {
        const int deviceType = deviceTypeFromHex(form.Response[5], form.Response[6]);
        FUZZ_CHECK(deviceType >= 0 && deviceType <= 255);
    } catch (const ConversionError&) {
    }
    const std::string version = versionText(form.Response.data());
    // Eight characters in UTF-8, each byte of the reply one character, no NUL among them.
    FUZZ_CHECK(std::count_if(version.begin(), version.end(),
                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }) == 8);
    FUZZ_CHECK(version.find('\0') == std::string::npos);
    const std::uint32_t checksum = decodeChecksumReply(form.Response.data());
    const std::string again = sim::encodeChecksumReply(checksum);
    for (int i = 0; i < 8; ++i)
        FUZZ_CHECK((again[std::size_t(i)] & 0x0F) == (form.Response[std::size_t(i)] & 0x0F));

    // Nothing is left waiting for the next run.
    FUZZ_CHECK(!AdapterPort.UDPClient->Socket.waitReadable(0));
    return 0;
}
