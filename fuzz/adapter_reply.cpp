// Any datagram as the adapter's answer to any command, in either bus mode, taken
// the way the protocol takes it: ExchangeCommand over the scripted link, then
// StripEcho, then the decoders that read the payload.
//
// Input: one selector byte, then the datagram.
//   bit 0     simple bus mode (replies begin with the echo of the command)
//   bits 1-7  which command is answered (modulo the number of commands)
// An empty datagram is no reply at all, which is how the link reads one.

#include "FuzzCheck.h"

#include "support/TestSupport.h"
#include "update/BlockCodec.h"
#include "update/Commands.h"
#include "update/DeviceType.h"
#include "update/VersionText.h"

#include "sim/AdapterSideCodec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zenvar;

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
        kEchoProbe, kBootloaderQuery, kFirmwareQuery, kUpdateModeCommand, selectControllerCommand(1), dataCommand(),
        kEndCommand,
    };
    return all;
}

// The session's fields declared behind Response, where a write past its end lands:
// inside the object, out of ASan's sight. Each run gives them known values.
struct FieldsBehindResponse {
    bool inBootloader;
    bool simpleBus;
    bool operator==(const FieldsBehindResponse&) const = default;
};

FieldsBehindResponse fieldsBehindResponse(const AdapterSession& session)
{
    return {session.MCInBootloaderStatus, session.SimpleBusMode};
}

std::size_t reads(const ScriptedLink& link)
{
    return std::size_t(std::count_if(link.events.begin(), link.events.end(),
                                     [](const std::string& event) { return event.starts_with("read "); }));
}

ScriptedSession& bench()
{
    static ScriptedSession instance;
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    ScriptedLink& link = bench().link;
    AdapterSession& session = bench().session;

    const bool simpleBus = data[0] & 1;
    const std::string& command = commands()[std::size_t(data[0] >> 1) % commands().size()];
    const std::string datagram(reinterpret_cast<const char*>(data + 1), std::min(size - 1, kMaxDatagram));

    session.SimpleBusMode = simpleBus;
    session.MCInBootloaderStatus = false;
    const FieldsBehindResponse behind = fieldsBehindResponse(session);
    session.Response.fill(kUntouched);
    startRun(link);
    link.Open();
    link.scriptedReplies = {datagram};

    const std::int32_t received = session.ExchangeCommand(command);

    // The command went out as one datagram of exactly its bytes, and one read took
    // the reply, all of its length reported.
    FUZZ_CHECK(link.written == std::vector<std::string>{command});
    FUZZ_CHECK(session.CmdStr == command);
    FUZZ_CHECK(reads(link) == 1);
    FUZZ_CHECK(received == std::int32_t(datagram.size()));

    // The reply lands at the front of Response as far as it goes; the rest of the
    // buffer, and what lies behind it, stays as it was.
    const std::size_t placed = std::min(datagram.size(), session.Response.size());
    FUZZ_CHECK(std::memcmp(session.Response.data(), datagram.data(), placed) == 0);
    FUZZ_CHECK(std::all_of(session.Response.begin() + std::ptrdiff_t(placed), session.Response.end(),
                           [](char c) { return c == kUntouched; }));
    FUZZ_CHECK(fieldsBehindResponse(session) == behind);

    const std::array<char, 128> before = session.Response;
    const std::size_t eventsBefore = link.events.size();
    const std::int32_t echo = std::int32_t(session.CmdStr.size());
    const std::int32_t payload = session.StripEcho(echo, received);

    FUZZ_CHECK(link.events.size() == eventsBefore);  // it works on what was read, and reads nothing
    FUZZ_CHECK(fieldsBehindResponse(session) == behind);
    if (!simpleBus) {
        FUZZ_CHECK(payload == received);
        FUZZ_CHECK(session.Response == before);
    } else {
        FUZZ_CHECK(payload == received - echo);
        // The payload behind the echo lands at the front, as far as the buffer goes,
        // even when it lay beyond the buffer in the datagram; the bytes behind it keep
        // what they held.
        const std::int32_t moved = std::clamp<std::int32_t>(payload, 0, std::int32_t(session.Response.size()));
        for (std::int32_t i = 0; i < moved; ++i)
            FUZZ_CHECK(session.Response[std::size_t(i)] == datagram[std::size_t(echo + i)]);
        FUZZ_CHECK(std::equal(session.Response.begin() + moved, session.Response.end(), before.begin() + moved));
    }

    // The decoders read fixed positions of the payload, whatever it holds: the device
    // type is the hexadecimal number at positions 5 and 6, or there is none.
    const char typeDigits[] = {session.Response[5], session.Response[6], '\0'};
    const bool hex = std::isxdigit(static_cast<unsigned char>(typeDigits[0])) &&
                     std::isxdigit(static_cast<unsigned char>(typeDigits[1]));
    int deviceType = -1;
    try {
        deviceType = deviceTypeFromHex(session.Response[5], session.Response[6]);
    } catch (const ConversionError&) {
    }
    FUZZ_CHECK(deviceType == (hex ? int(std::strtol(typeDigits, nullptr, 16)) : -1));

    const std::string version = versionText(session.Response.data());
    // Eight characters in UTF-8, each byte of the reply one character, no NUL among them.
    FUZZ_CHECK(std::count_if(version.begin(), version.end(),
                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }) == 8);
    FUZZ_CHECK(version.find('\0') == std::string::npos);

    const std::uint32_t checksum = decodeChecksumReply(session.Response.data());
    const std::string again = sim::encodeChecksumReply(checksum);
    for (std::size_t i = 0; i < 8; ++i)
        FUZZ_CHECK((again[i] & 0x0F) == (session.Response[i] & 0x0F));

    link.Close();
    return 0;
}
