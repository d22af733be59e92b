/*
 * Drives a simulated adapter over real UDP sockets on loopback, and tests the block codec, the
 * argument parser and the log formatter by direct calls. A socket test fills a set of options,
 * starts an adapter with them, then builds a client, in that order, because the client reads the
 * adapter's port once when it is constructed. Commands go out as single datagrams, and the replies
 * that come back are compared byte for byte. The adapter also keeps a record of the datagrams, the
 * block count and the assembled image, which tests read once a reply or an explicit wait shows
 * that the traffic has been handled.
 */
#include "net/UdpSocket.h"
#include "sim/AdapterSideCodec.h"
#include "sim/SimAdapter.h"
#include "sim/SimCommandLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kReplyWaitMs = 5000;  // generous: only reached when a reply is missing
// This is 17 bytes long with its CR LF, a length the reply-size and log-line tests count on. It
// differs from the update command below in a single character, '?' against '='.
const std::string kFirmwareQuery = "AT+MCUFIRMWARE?\r\n";
const std::string kUpdateMode = "AT+MCUFIRMWARE=\r\n";

// The test's own encoder, written from the wire format and not taken from the sim.
std::string encodeBlock(const std::vector<std::uint8_t>& block)
{
    std::string command;
    for (std::uint8_t byte : block) {
        command += char('0' + (byte >> 4));
        command += char('0' + (byte & 0x0F));
    }
    return command;
}

std::vector<std::uint8_t> blockStartingWith(std::vector<std::uint8_t> head, std::uint8_t fill = 0)
{
    // Resizing pads a short head with the fill byte up to the block size. A head longer than a
    // block would be cut off without notice.
    head.resize(sim::kBlockSize, fill);
    return head;
}

std::vector<std::uint8_t> patternBlock(int seed)
{
    std::vector<std::uint8_t> block(sim::kBlockSize);
    // Since i * 7 repeats modulo 256 after 256 bytes, i >> 8 adds one in the second half to make
    // the halves differ. With seed 1, byte 0 is 31 and byte 256 is 32. The seed shifts the whole
    // block, so blocks made from neighbouring seeds differ in every byte.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = std::uint8_t(i * 7 + std::size_t(seed) * 31 + (i >> 8));
    return block;
}

// A plain socket on 127.0.0.1 that talks to one simulated adapter.
struct Client {
    // Port 0 lets the system pick a free port, so several clients can exist side by side. Just the
    // port number is taken from the adapter and no reference is kept, so a client may outlive its
    // adapter.
    explicit Client(const sim::SimAdapter& adapter)
        : socket(net::UdpSocket::bound({net::kLoopbackAddress, 0})),
          peer{net::kLoopbackAddress, adapter.port()}
    {
    }

    void send(const std::string& bytes) { socket.sendTo(bytes.data(), bytes.size(), peer); }

    std::optional<std::string> receive(std::uint32_t waitMs = kReplyWaitMs)
    {
        // An empty result means that nothing arrived within the wait. It is distinct from an empty
        // datagram, which would come back as an empty string.
        if (!socket.waitReadable(waitMs))
            return std::nullopt;
        // Larger than any UDP payload over IPv4, so a reply that is too long is seen at its full
        // length and not cut to a size that might pass.
        std::vector<char> buffer(65536);
        net::Datagram datagram = socket.receive(buffer.data(), buffer.size());
        // A non-fatal check, so the bytes are still returned and the caller's own comparison runs
        // as well.
        EXPECT_EQ(datagram.source, peer);
        return std::string(buffer.data(), datagram.length);
    }

    std::optional<std::string> exchange(const std::string& bytes)
    {
        // The next datagram to arrive is taken as the answer, whatever caused it. The receive
        // queue must be empty before this call, or a late reply to an earlier command is mistaken
        // for this one.
        send(bytes);
        return receive();
    }

    // The adapter works through its datagrams in order on one thread, so when the
    // probe's answer is the next datagram to arrive, the command sent before it was
    // not answered. No timing is involved.
    void expectNoReplyTo(const std::string& bytes, bool simpleBusMode)
    {
        // The probe's own answer must be the default one: "OK" when bare, and the echoed "." alone
        // in simple bus mode. This check does not suit an adapter that is silent or has its probe
        // reply overridden. It also leaves two entries in the adapter's record, the command and
        // the probe.
        send(bytes);
        EXPECT_EQ(exchange("."), simpleBusMode ? "." : "OK");
    }

    net::UdpSocket socket;
    net::Endpoint peer;
};

std::string printable(const std::optional<std::string>& bytes)
{
    if (!bytes)
        return "(no reply)";
    std::string text;
    for (char c : *bytes) {
        // Plain char may be signed, and a byte such as 0xFE would then be negative. The range test
        // and the two table lookups below need the value 0 to 255.
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F)
            text += c;
        else
            text += "\\x" + std::string{"0123456789ABCDEF"[byte >> 4], "0123456789ABCDEF"[byte & 0xF]};
    }
    return text;
}

}  // namespace

// ---- block encoding, checksum and checksum reply ----

TEST(SimBlockCodec, WorkedExampleDecodesChecksumsAndAnswers)
{
    const std::string command = ":700??10" + std::string(1016, '0');
    const auto expected = blockStartingWith({0xA7, 0x00, 0xFF, 0x10});

    EXPECT_EQ(encodeBlock(expected), command);
    auto decoded = sim::decodeDataCommand(command);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, expected);
    EXPECT_EQ(sim::checksumOf(*decoded), 0x10FF00A7u);
    EXPECT_EQ(sim::encodeChecksumReply(0x10FF00A7u), ":700??10.");
}

TEST(SimBlockCodec, DecodesEveryByteValueHighNibbleFirst)
{
    std::vector<std::uint8_t> block(sim::kBlockSize);
    // Counts down from 255 to 0 twice across the 512 bytes, so every byte value passes through the
    // decoder. Byte n of the block sits at character 2 * n of the command, which is where the
    // offsets below come from: byte 90 is 255 - 90 = 165 = 0xA5.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = std::uint8_t(255 - i % 256);
    const std::string command = encodeBlock(block);
    EXPECT_EQ(command.substr(0, 6), "??" "?>" "?=");  // FF FE FD (split so that no trigraph appears)
    EXPECT_EQ(command.substr(2 * 90, 4), ":5:4");      // A5 A4
    EXPECT_EQ(command.substr(2 * 250, 10), "0504030201");  // 05 04 03 02 01
    auto decoded = sim::decodeDataCommand(command);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, block);
}

TEST(SimBlockCodec, RejectsWhatIsNotADataCommand)
{
    const std::string good(sim::kDataCommandLength, '0');
    // Changes one character in a copy of the valid command, so the length stays right and that
    // character is the sole reason for refusal.
    auto withCharAt = [&](std::size_t index, char c) {
        std::string command = good;
        command[index] = c;
        return command;
    };
    // '/' and '@' are the direct neighbours of the accepted range '0' to '?'. Byte 0xB0 would turn
    // into '0' if a decoder dropped the high bit. The NUL case keeps its full length because
    // std::string counts it as an ordinary character.
    const struct {
        const char* name;
        std::string command;
    } cases[] = {
        {"empty", ""},
        {"one short", std::string(1023, '0')},
        {"one long", std::string(1025, '0')},
        {"probe", "."},
        {"slash below the range first", withCharAt(0, '/')},
        {"at sign above the range last", withCharAt(1023, '@')},
        {"letter in the middle", withCharAt(511, 'A')},
        {"byte 0xB0 (0x30 plus high bit)", withCharAt(100, char(0xB0))},
        {"NUL", withCharAt(2, '\0')},
    };
    // Proves that the unmodified command is accepted. Without this, a decoder that refuses
    // everything would pass the loop below.
    ASSERT_TRUE(sim::decodeDataCommand(good));
    for (const auto& c : cases)
        EXPECT_FALSE(sim::decodeDataCommand(c.command)) << c.name;
}

TEST(SimBlockCodec, ChecksumIsXorOfLittleEndianWords)
{
    std::vector<std::uint8_t> lastWordOnly(sim::kBlockSize, 0);
    lastWordOnly[508] = 0x10;
    lastWordOnly[509] = 0x20;
    lastWordOnly[510] = 0x30;
    lastWordOnly[511] = 0x40;
    std::vector<std::uint8_t> firstAndLast = lastWordOnly;
    firstAndLast[0] = 0x01;
    firstAndLast[1] = 0x02;
    firstAndLast[2] = 0x03;
    firstAndLast[3] = 0x04;
    std::vector<std::uint8_t> equalWords(sim::kBlockSize, 0);
    // Both offsets are multiples of four, so the same four bytes fill two whole words, and XOR
    // cancels them to zero.
    for (std::size_t at : {16u, 400u})
        for (std::size_t i = 0; i < 4; ++i)
            equalWords[at + i] = std::uint8_t(0xC0 + i);

    // An even number of equal words cancels and an odd number leaves one: 512 bytes of 0xFF are
    // 128 words and give 0, while 260 bytes are 65 words and give 0xFFFFFFFF. Byte 509 is the
    // second byte of the word that starts at 508, so 0x5A lands in bits 8 to 15 and gives
    // 0x00005A00.
    const struct {
        const char* name;
        std::vector<std::uint8_t> block;
        std::uint32_t checksum;
    } cases[] = {
        {"zeros", std::vector<std::uint8_t>(sim::kBlockSize, 0), 0},
        {"all 0xFF: 128 equal words cancel", std::vector<std::uint8_t>(sim::kBlockSize, 0xFF), 0},
        {"65 words of 0xFF", blockStartingWith(std::vector<std::uint8_t>(260, 0xFF)), 0xFFFFFFFFu},
        {"last word only", lastWordOnly, 0x40302010u},
        {"first and last word", firstAndLast, 0x04030201u ^ 0x40302010u},
        {"two equal words cancel", equalWords, 0},
        {"lone byte 0x5A at 509", [] {
             std::vector<std::uint8_t> b(sim::kBlockSize, 0);
             b[509] = 0x5A;
             return b;
         }(), 0x00005A00u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sim::checksumOf(c.block), c.checksum) << c.name;
}

TEST(SimBlockCodec, ChecksumReplyIsLeastSignificantByteFirst)
{
    // The bytes go out lowest first, but within a byte the high nibble comes first. 0xABCDEF01 is
    // sent as 01, EF, CD, AB, which reads "01", ">?", "<=", ":;", followed by the closing dot.
    const struct {
        std::uint32_t checksum;
        const char* reply;
    } cases[] = {
        {0x00000000u, "00000000."},
        {0xFFFFFFFFu, "????????."},
        {0x12345678u, "78563412."},
        {0x10FF00A7u, ":700??10."},
        {0xABCDEF01u, "01>?<=:;."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sim::encodeChecksumReply(c.checksum), c.reply) << std::hex << c.checksum;
}

// ---- detection ----

TEST(SimAdapterDetection, AnswersByteForByteInBothBusModesAndStates)
{
    struct Case {
        const char* name;
        bool simpleBusMode;
        bool bootloaderState;
        std::uint8_t deviceType;
        std::string version;
        std::string command;
        // An empty value means the adapter must stay silent, which is a different expectation from
        // an empty reply.
        std::optional<std::string> reply;
    };
    // The device type travels as one raw byte, not as digits: 254 is byte 0xFE here, and type 0x30
    // further down shows up as the character '0'.
    const std::string bootloaderAnswer{char(0xFE), '.'};
    // In simple bus mode the command is echoed in front of the payload, within the same datagram.
    // The bare probe is the exception, since its echo is the entire answer. A four-character
    // version gets the device type appended as two hex digits, so "2301" with type 7 gives
    // "V230107", while a six-character version is sent as it is. A firmware query in the
    // boot-loader state gets no reply, not even the echo.
    const Case cases[] = {
        {"probe, bare", false, false, 254, "1000", ".", "OK"},
        {"probe, bare, boot loader", false, true, 254, "1000", ".", "OK"},
        {"probe, simple bus: the echo alone", true, false, 254, "1000", ".", "."},
        {"boot-loader query, boot loader", false, true, 254, "1000", "I1.", bootloaderAnswer},
        {"boot-loader query, boot loader, simple bus", true, true, 254, "1000", "I1.", "I1." + bootloaderAnswer},
        {"boot-loader query, other device type", false, true, 0x30, "1000", "I1.", "0."},
        {"boot-loader query, firmware", false, false, 254, "1000", "I1.", "?"},
        {"boot-loader query, firmware, simple bus", true, false, 254, "1000", "I1.", "I1.?"},
        {"firmware query", false, false, 254, "1000", kFirmwareQuery, "V1000FE\r\n"},
        {"firmware query, simple bus", true, false, 254, "1000", kFirmwareQuery, kFirmwareQuery + "V1000FE\r\n"},
        {"firmware query, type 7", false, false, 7, "2301", kFirmwareQuery, "V230107\r\n"},
        {"firmware query, six characters as given", false, false, 254, "1000fe", kFirmwareQuery, "V1000fe\r\n"},
        {"firmware query, boot loader", false, true, 254, "1000", kFirmwareQuery, std::nullopt},
        {"firmware query, boot loader, simple bus", true, true, 254, "1000", kFirmwareQuery, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimOptions options;
        options.simpleBusMode = c.simpleBusMode;
        options.bootloaderState = c.bootloaderState;
        options.deviceType = c.deviceType;
        options.version = c.version;
        sim::SimAdapter adapter(options);
        Client client(adapter);
        if (c.reply) {
            auto reply = client.exchange(c.command);
            // Both sides are made printable so that a mismatch in a byte such as 0xFE or CR can be
            // read in the failure message.
            EXPECT_EQ(printable(reply), printable(c.reply));
        } else {
            client.expectNoReplyTo(c.command, c.simpleBusMode);
        }
        // Looks at the first entry alone because the no-reply check adds a probe after the
        // command. Each case has a fresh adapter, so no earlier case can supply that first entry.
        EXPECT_EQ(adapter.commands().front(), c.command);
    }
}

TEST(SimAdapterDetection, IdentifyingAnswersHaveTheirWireLengths)
{
    // 2 is the type byte and the dot, and 5 adds the three-byte echo. 9 is 'V', four version
    // characters, two hex digits and CR LF, and 26 is that plus the 17-byte query echoed in front.
    const struct {
        bool simpleBusMode;
        bool bootloaderState;
        std::string command;
        std::size_t length;
    } cases[] = {
        {false, true, "I1.", 2},
        {true, true, "I1.", 5},
        {false, false, kFirmwareQuery, 9},
        {true, false, kFirmwareQuery, 26},
    };
    for (const auto& c : cases) {
        sim::SimOptions options;
        options.simpleBusMode = c.simpleBusMode;
        options.bootloaderState = c.bootloaderState;
        sim::SimAdapter adapter(options);
        Client client(adapter);
        auto reply = client.exchange(c.command);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->size(), c.length) << printable(reply);
    }
}

TEST(SimAdapterDetection, OverridesReplaceThePayloadInEitherState)
{
    struct Case {
        const char* name;
        bool simpleBusMode;
        bool bootloaderState;
        std::function<void(sim::SimOptions&)> set;
        std::string command;
        std::string reply;
    };
    // An override is sent exactly as given, with no terminator added, and in simple bus mode the
    // echo still precedes it. It also wins over the state: the firmware state would otherwise
    // answer "I1." with "?", and the boot-loader state would not answer the firmware query at all.
    const Case cases[] = {
        {"probe", false, false, [](auto& o) { o.probeReply = ".X"; }, ".", ".X"},
        {"probe, simple bus", true, false, [](auto& o) { o.probeReply = "OK"; }, ".", ".OK"},
        {"boot-loader query in firmware state", false, false,
         [](auto& o) { o.bootloaderReply = std::string{char(7), '.'}; }, "I1.", std::string{char(7), '.'}},
        {"boot-loader query, three bytes", true, true, [](auto& o) { o.bootloaderReply = "ab."; }, "I1.",
         "I1.ab."},
        {"firmware query in boot-loader state", false, true, [](auto& o) { o.firmwareReply = "V12345\r"; },
         kFirmwareQuery, "V12345\r"},
        {"firmware query, ten bytes", false, false, [](auto& o) { o.firmwareReply = "V1000FE\r\n!"; },
         kFirmwareQuery, "V1000FE\r\n!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimOptions options;
        options.simpleBusMode = c.simpleBusMode;
        options.bootloaderState = c.bootloaderState;
        c.set(options);
        sim::SimAdapter adapter(options);
        Client client(adapter);
        EXPECT_EQ(printable(client.exchange(c.command)), printable(c.reply));
    }
}

// ---- transfer commands ----

TEST(SimAdapterCommands, AnswersTransferCommandsAndIgnoresTheRest)
{
    // Has the full 1024 characters of a data command, but the last one lies just above the
    // accepted range. Length alone must not make it a block.
    const std::string notQuiteData = std::string(1023, '0') + "@";
    // A select command is 'P', exactly one decimal digit and a dot. No digit, a letter or two
    // digits all go unanswered.
    const struct {
        std::string command;
        std::optional<std::string> payload;
    } cases[] = {
        {kUpdateMode, "OK\r\n"},
        {"P1.", "OK\r\n"},
        {"P9.", "OK\r\n"},
        {"P0.", "OK\r\n"},
        {"X", "OK\r\n"},
        {"Q", std::nullopt},
        {"P.", std::nullopt},
        {"PA.", std::nullopt},
        {"P12.", std::nullopt},
        {"AT", std::nullopt},
        {"hello", std::nullopt},
        {std::string(1023, '0'), std::nullopt},
        {notQuiteData, std::nullopt},
    };
    // One adapter and one client serve all the cases of a mode. A stray reply would therefore also
    // upset the exchange that follows it.
    for (bool simpleBusMode : {false, true}) {
        SCOPED_TRACE(simpleBusMode ? "simple bus" : "bare");
        sim::SimOptions options;
        options.simpleBusMode = simpleBusMode;
        sim::SimAdapter adapter(options);
        Client client(adapter);
        for (const auto& c : cases) {
            SCOPED_TRACE(printable(c.command).substr(0, 40));
            if (c.payload) {
                EXPECT_EQ(client.exchange(c.command), (simpleBusMode ? c.command : "") + *c.payload);
            } else {
                client.expectNoReplyTo(c.command, simpleBusMode);
            }
        }
        // The two near-miss data commands must leave no trace in the block count or the image,
        // although they were received.
        EXPECT_EQ(adapter.blocksReceived(), 0);
        EXPECT_TRUE(adapter.image().empty());
    }
}

TEST(SimAdapterCommands, SuppressesOnlyTheChosenReply)
{
    const struct {
        const char* name;
        std::function<void(sim::SimOptions&)> set;
        std::string silenced;
    } cases[] = {
        {"update mode", [](auto& o) { o.noUpdateModeReply = true; }, kUpdateMode},
        {"select", [](auto& o) { o.noSelectReply = true; }, "P1."},
        {"end", [](auto& o) { o.noEndReply = true; }, "X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimOptions options;
        c.set(options);
        sim::SimAdapter adapter(options);
        Client client(adapter);
        // All three commands are sent in every case, so the two that are not silenced show that
        // the switch affects nothing else.
        for (const std::string& command : {kUpdateMode, std::string("P1."), std::string("X")}) {
            if (command == c.silenced) {
                client.expectNoReplyTo(command, false);
            } else {
                EXPECT_EQ(client.exchange(command), "OK\r\n") << printable(command);
            }
        }
    }
}

// ---- block transfer ----

TEST(SimAdapterTransfer, FullExchangeAnswersEveryBlockAndKeepsTheImage)
{
    // The blocks differ from one another, so a lost, repeated or swapped block shows up in the
    // image. The last one has checksum 0, so a block of all ones must be answered with
    // "00000000.".
    const std::vector<std::vector<std::uint8_t>> blocks = {
        blockStartingWith({0xA7, 0x00, 0xFF, 0x10}), patternBlock(1), patternBlock(2),
        std::vector<std::uint8_t>(sim::kBlockSize, 0xFF)};
    sim::SimAdapter adapter({});
    Client client(adapter);

    EXPECT_EQ(client.exchange(kUpdateMode), "OK\r\n");
    EXPECT_EQ(client.exchange("P1."), "OK\r\n");
    std::vector<std::string> expectedCommands = {kUpdateMode, "P1."};
    std::vector<std::uint8_t> expectedImage;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const std::string command = encodeBlock(blocks[k]);
        auto reply = client.exchange(command);
        EXPECT_EQ(reply, sim::encodeChecksumReply(sim::checksumOf(blocks[k]))) << "block " << k + 1;
        // Read after the reply has arrived, so this relies on the adapter counting a block before
        // it answers it.
        EXPECT_EQ(adapter.blocksReceived(), int(k + 1));
        expectedCommands.push_back(command);
        expectedImage.insert(expectedImage.end(), blocks[k].begin(), blocks[k].end());
    }
    EXPECT_EQ(client.exchange("X"), "OK\r\n");
    expectedCommands.push_back("X");

    // The record holds the raw datagrams, data blocks included, in their encoded form. The image
    // holds the decoded bytes joined together in order of arrival.
    EXPECT_EQ(adapter.commands(), expectedCommands);
    EXPECT_EQ(adapter.image(), expectedImage);
    EXPECT_EQ(adapter.blocksReceived(), 4);
}

TEST(SimAdapterTransfer, WorkedExampleOverTheWire)
{
    sim::SimAdapter adapter({});
    Client client(adapter);
    // Both strings are written out by hand, so neither the test's encoder nor the codec functions
    // can hide an error. The block is sent without an update-mode or select command first, and the
    // adapter still takes it.
    EXPECT_EQ(client.exchange(":700??10" + std::string(1016, '0')), ":700??10.");
    EXPECT_EQ(adapter.image(), blockStartingWith({0xA7, 0x00, 0xFF, 0x10}));
}

TEST(SimAdapterTransfer, SimpleBusReplyCarriesTheWholeBlockEcho)
{
    sim::SimOptions options;
    options.simpleBusMode = true;
    sim::SimAdapter adapter(options);
    Client client(adapter);

    const std::string command = ":700??10" + std::string(1016, '0');
    auto reply = client.exchange(command);
    ASSERT_TRUE(reply);
    // 1024 characters of echo plus the 9 of the checksum reply. The check is fatal because
    // substr(1024) below throws on a shorter string.
    ASSERT_EQ(reply->size(), 1033u);
    EXPECT_EQ(reply->substr(0, 1024), command);
    EXPECT_EQ(reply->substr(1024), ":700??10.");
}

TEST(SimAdapterTransfer, FaultHitsOnlyTheChosenBlock)
{
    // The middle one of three blocks, so that a normal answer is checked both before and after the
    // fault.
    constexpr int kFaultBlock = 2;
    struct Case {
        const char* name;
        std::function<void(sim::SimOptions&)> set;
        // The faulty payload, given the block's true checksum.
        std::function<std::optional<std::string>(std::uint32_t)> payload;
    };
    const Case cases[] = {
        {"no reply", [](auto& o) { o.noReplyAtBlock = kFaultBlock; },
         [](std::uint32_t) { return std::optional<std::string>(); }},
        {"wrong checksum", [](auto& o) { o.wrongChecksumAtBlock = kFaultBlock; },
         [](std::uint32_t sum) { return std::optional(sim::encodeChecksumReply(sum ^ 1)); }},
        {"long reply", [](auto& o) { o.longReplyAtBlock = kFaultBlock; },
         [](std::uint32_t sum) { return std::optional(sim::encodeChecksumReply(sum) + "0"); }},
        {"missing dot", [](auto& o) { o.missingDotAtBlock = kFaultBlock; },
         [](std::uint32_t sum) {
             std::string reply = sim::encodeChecksumReply(sum);
             reply.back() = '0';
             return std::optional(reply);
         }},
    };
    const std::vector<std::vector<std::uint8_t>> blocks = {patternBlock(3), patternBlock(4), patternBlock(5)};

    for (bool simpleBusMode : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (simpleBusMode ? ", simple bus" : ", bare"));
            sim::SimOptions options;
            options.simpleBusMode = simpleBusMode;
            c.set(options);
            sim::SimAdapter adapter(options);
            Client client(adapter);

            for (std::size_t k = 0; k < blocks.size(); ++k) {
                const std::string command = encodeBlock(blocks[k]);
                const std::string echo = simpleBusMode ? command : "";
                const std::uint32_t sum = sim::checksumOf(blocks[k]);
                const bool faulty = int(k + 1) == kFaultBlock;
                // Empty just for the "no reply" fault at the chosen block. In all other cases it
                // holds the bytes expected after the echo.
                const auto payload = faulty ? c.payload(sum) : sim::encodeChecksumReply(sum);
                if (!payload) {
                    // The next block's answer must be the next datagram to arrive.
                    client.send(command);
                    // No receive takes place here. If the adapter did answer this block, the next
                    // exchange would read that answer in place of its own and fail, since the
                    // blocks have different contents.
                    continue;
                }
                auto reply = client.exchange(command);
                ASSERT_TRUE(reply) << "block " << k + 1;
                EXPECT_EQ(*reply, echo + *payload) << "block " << k + 1;
                // Guards the table above: a faulty payload equal to the correct one would make the
                // case pass without testing anything.
                if (faulty) {
                    EXPECT_NE(*reply, echo + sim::encodeChecksumReply(sum));
                }
            }
            // The fault affects the reply and not the reception, so the block with the fault is
            // still counted and stored.
            EXPECT_EQ(adapter.blocksReceived(), 3);
            EXPECT_EQ(adapter.image().size(), 3 * sim::kBlockSize);
        }
    }
}

TEST(SimAdapterTransfer, FaultyRepliesHaveTheShapesTheLoaderMustRefuse)
{
    sim::SimOptions options;
    options.longReplyAtBlock = 1;
    options.missingDotAtBlock = 2;
    sim::SimAdapter adapter(options);
    Client client(adapter);
    // The same command is sent twice and gets two different faults, because a fault is chosen by
    // the block's number in order of arrival and not by its content.
    const std::string command = encodeBlock(patternBlock(6));

    auto longReply = client.exchange(command);
    ASSERT_TRUE(longReply);
    // The checksum takes characters 0 to 7, so the dot belongs at index 8. The long reply has its
    // dot there but is 10 characters, and the other has the right 9 characters but no dot. A
    // reader that checks just one of the two would accept one of them.
    EXPECT_EQ(longReply->size(), 10u);
    EXPECT_EQ((*longReply)[8], '.');

    auto noDot = client.exchange(command);
    ASSERT_TRUE(noDot);
    EXPECT_EQ(noDot->size(), 9u);
    EXPECT_NE((*noDot)[8], '.');
}

// ---- recording, options and lifetime ----

TEST(SimAdapter, SilentRecordsEverythingAndNeverReplies)
{
    sim::SimOptions options;
    options.silent = true;
    options.bootloaderState = true;
    sim::SimAdapter adapter(options);
    Client client(adapter);

    const std::vector<std::string> commands = {
        ".", "I1.", kFirmwareQuery, kUpdateMode, "P1.", encodeBlock(patternBlock(7)), "Q", "X"};
    for (const auto& command : commands)
        client.send(command);
    // The options must not change before all the datagrams have been taken. Any still waiting
    // would be handled with silence switched off and answered, and the probe below would then read
    // the wrong reply.
    ASSERT_TRUE(adapter.waitForDatagrams(commands.size(), 5s));

    // Every silent datagram has been taken with the old options; this probe is the first to be answered.
    options.silent = false;
    adapter.setOptions(options);
    EXPECT_EQ(client.exchange("."), "OK");

    auto expected = commands;
    expected.push_back(".");
    EXPECT_EQ(adapter.commands(), expected);
    // Silence suppresses replies alone; the data block among the commands is still decoded,
    // counted and stored.
    EXPECT_EQ(adapter.blocksReceived(), 1);
    EXPECT_EQ(adapter.image(), patternBlock(7));
}

TEST(SimAdapter, RecordsDatagramsInOrderWithSourceAndTime)
{
    sim::SimAdapter adapter({});
    Client first(adapter);
    Client second(adapter);

    // Taken before the first send and matched by a second reading after the last reply, so each
    // recorded arrival time must fall between the two.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(first.exchange("."), "OK");
    EXPECT_EQ(second.exchange("I1."), "?");  // the reply goes to the sender, not to the first client
    EXPECT_EQ(first.exchange("X"), "OK\r\n");
    const auto after = std::chrono::steady_clock::now();
    // A zero wait just polls. Every expected reply has been read by now, so anything left in
    // either queue is a surplus datagram.
    EXPECT_FALSE(first.socket.waitReadable(0));
    EXPECT_FALSE(second.socket.waitReadable(0));

    const auto received = adapter.received();
    ASSERT_EQ(received.size(), 3u);
    const std::string bytes[] = {".", "I1.", "X"};
    const net::Endpoint sources[] = {first.socket.localEndpoint(), second.socket.localEndpoint(),
                                     first.socket.localEndpoint()};
    for (std::size_t i = 0; i < received.size(); ++i) {
        EXPECT_EQ(received[i].bytes, bytes[i]);
        EXPECT_EQ(received[i].source, sources[i]);
        EXPECT_GE(received[i].at, before);
        EXPECT_LE(received[i].at, after);
        if (i > 0) {
            EXPECT_GE(received[i].at, received[i - 1].at);
        }
    }
    EXPECT_EQ(adapter.commands(), std::vector<std::string>(std::begin(bytes), std::end(bytes)));
}

TEST(SimAdapter, SetOptionsAppliesToFollowingDatagrams)
{
    sim::SimAdapter adapter({});
    Client client(adapter);
    EXPECT_EQ(client.exchange("I1."), "?");

    sim::SimOptions bootloader;
    bootloader.bootloaderState = true;
    // 0x41 is the character 'A', so the raw type byte can be read in the expected reply.
    bootloader.deviceType = 0x41;
    adapter.setOptions(bootloader);
    EXPECT_EQ(client.exchange("I1."), "A.");

    // The same object is changed and passed again because the options are replaced as a whole. A
    // fresh object with this one flag set would put the adapter back into the firmware state.
    bootloader.simpleBusMode = true;
    adapter.setOptions(bootloader);
    EXPECT_EQ(client.exchange("I1."), "I1.A.");
    EXPECT_EQ(client.exchange("."), ".");

    // Changing the options leaves the record alone: the four queries sent across three sets of
    // options are all still there.
    EXPECT_EQ(adapter.commands().size(), 4u);
}

TEST(SimAdapter, ClearForgetsAndNumbersBlocksFromOneAgain)
{
    sim::SimOptions options;
    options.wrongChecksumAtBlock = 1;
    sim::SimAdapter adapter(options);
    Client client(adapter);
    const auto block = patternBlock(8);
    const std::string wrong = sim::encodeChecksumReply(sim::checksumOf(block) ^ 1);
    const std::string right = sim::encodeChecksumReply(sim::checksumOf(block));

    EXPECT_EQ(client.exchange(encodeBlock(block)), wrong);
    // Identical bytes get the correct checksum this time, because this is block 2 and the fault is
    // set for block 1.
    EXPECT_EQ(client.exchange(encodeBlock(block)), right);
    EXPECT_EQ(adapter.blocksReceived(), 2);

    // Clearing empties the record and restarts the block numbers but keeps the options. The next
    // block is number 1 again, so the wrong checksum returns.
    adapter.clear();
    EXPECT_TRUE(adapter.received().empty());
    EXPECT_TRUE(adapter.commands().empty());
    EXPECT_TRUE(adapter.image().empty());
    EXPECT_EQ(adapter.blocksReceived(), 0);

    EXPECT_EQ(client.exchange(encodeBlock(block)), wrong);
    EXPECT_EQ(adapter.blocksReceived(), 1);
    EXPECT_EQ(adapter.image(), block);
    EXPECT_EQ(adapter.commands(), std::vector<std::string>{encodeBlock(block)});
}

TEST(SimAdapter, ReplyDelayComesBeforeEveryReplyAndCountsInReplyTime)
{
    // Long enough that no pause of a loaded machine passes for it.
    constexpr auto delay = 300ms;
    sim::SimOptions options;
    options.replyDelay = delay;
    sim::SimAdapter adapter(options);
    Client client(adapter);

    EXPECT_EQ(adapter.replyTime(), 0ns);
    for (const std::string& command : {std::string("."), std::string("I1."), std::string("X")}) {
        // Read before the send, so the measured round trip contains the whole delay and cannot
        // come out shorter than it.
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_TRUE(client.exchange(command));
        EXPECT_GE(std::chrono::steady_clock::now() - sent, delay);
    }
    // The reply time adds up over all answered commands: three replies at 300 ms make at least 900
    // ms.
    EXPECT_GE(adapter.replyTime(), 3 * delay);

    // Unanswered datagrams add nothing.
    const auto answered = adapter.replyTime();
    client.send("Q");
    // The count covers everything since the start: three answered commands and this "Q". The wait
    // makes sure "Q" is handled while the delay is still 300 ms, before the options below remove
    // it.
    ASSERT_TRUE(adapter.waitForDatagrams(4, 5s));
    options.replyDelay = 0ms;
    adapter.setOptions(options);
    EXPECT_EQ(client.exchange("."), "OK");
    // Had "Q" been charged its delay, the difference would be at least 300 ms. As it is, just the
    // undelayed probe adds to it.
    EXPECT_LT(adapter.replyTime() - answered, delay);
}

TEST(SimAdapter, StopsPromptlyEvenWhileDelayingAReply)
{
    sim::SimOptions options;
    options.replyDelay = 60s;
    // Held by pointer so that the test can destroy the adapter at a chosen moment while the client
    // lives on to check for a late reply.
    auto adapter = std::make_unique<sim::SimAdapter>(options);
    Client client(*adapter);
    client.send(".");
    // The datagram must have been taken before the adapter is destroyed. Otherwise the shutdown
    // might happen while the adapter is idle, and the delay would not be tested.
    ASSERT_TRUE(adapter->waitForDatagrams(1, 5s));

    const auto start = std::chrono::steady_clock::now();
    adapter.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);  // far below the 60 s delay
    // The reply whose delay was cut short is dropped, not sent early on the way out.
    EXPECT_FALSE(client.socket.waitReadable(0));
}

TEST(SimAdapter, BindsTheRequestedLoopbackPort)
{
    // The options name no port, so the test asks just for a nonzero one and for an endpoint that
    // agrees with it.
    sim::SimAdapter adapter({});
    EXPECT_NE(adapter.port(), 0);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(adapter.endpoint(), (net::Endpoint{net::kLoopbackAddress, adapter.port()}));
}

TEST(SimAdapter, RefusesOptionsThatDescribeNoAdapter)
{
    // The bad version lengths 0, 5 and 7 lie around the accepted lengths of 4 and 6. The negative
    // block number and the negative delay are refused too, not read as "off".
    const struct {
        const char* name;
        std::function<void(sim::SimOptions&)> set;
    } cases[] = {
        {"empty version", [](auto& o) { o.version = ""; }},
        {"five-character version", [](auto& o) { o.version = "10000"; }},
        {"seven-character version", [](auto& o) { o.version = "1000FE0"; }},
        {"negative block", [](auto& o) { o.wrongChecksumAtBlock = -1; }},
        {"negative delay", [](auto& o) { o.replyDelay = -1ms; }},
    };
    sim::SimAdapter adapter({});
    Client client(adapter);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimOptions options;
        c.set(options);
        // The constructor and the setter must refuse the same options. The setter is tried on one
        // adapter that keeps running through all the cases, so the query at the end can show that
        // no refused change took effect.
        EXPECT_THROW(sim::SimAdapter bad(options), std::invalid_argument);
        EXPECT_THROW(adapter.setOptions(options), std::invalid_argument);
    }
    EXPECT_EQ(client.exchange(kFirmwareQuery), "V1000FE\r\n");  // the old options stay
}

// ---- the executable's arguments and log ----

TEST(SimCommandLine, DefaultsAreTheAdapterOnLoopback)
{
    const auto line = sim::parseCommandLine({});
    EXPECT_EQ(line.bindTo, (net::Endpoint{net::kLoopbackAddress, 11880}));
    EXPECT_FALSE(line.help);
    EXPECT_FALSE(line.showVersion);
    EXPECT_TRUE(line.logPath.empty());
    EXPECT_TRUE(line.imageOutPath.empty());
    EXPECT_FALSE(line.options.bootloaderState);
    EXPECT_EQ(line.options.deviceType, 254);
    EXPECT_EQ(line.options.version, "1000");
}

TEST(SimCommandLine, ReadsEveryOption)
{
    // Both ways of giving a value are used: "--port=0" joins it with '=', and the others pass it
    // as the next argument. The four block numbers are all different, so a value stored in the
    // wrong field would be noticed.
    const auto line = sim::parseCommandLine(
        {"--address", "0.0.0.0", "--port=0", "--bootloader", "--device-type", "7", "--firmware-version", "1000fe",
         "--simple-bus", "--silent", "--no-update-mode-reply", "--no-select-reply", "--no-end-reply",
         "--no-reply-at-block", "3", "--wrong-checksum-at-block", "4", "--long-reply-at-block", "5",
         "--missing-dot-at-block", "6", "--delay", "250", "--log", "sim.log", "--image-out", "image.bin"});
    const auto& o = line.options;
    EXPECT_EQ(line.bindTo, (net::Endpoint{0, 0}));
    EXPECT_TRUE(o.bootloaderState);
    EXPECT_EQ(o.deviceType, 7);
    EXPECT_EQ(o.version, "1000fe");
    EXPECT_TRUE(o.simpleBusMode);
    EXPECT_TRUE(o.silent);
    EXPECT_TRUE(o.noUpdateModeReply);
    EXPECT_TRUE(o.noSelectReply);
    EXPECT_TRUE(o.noEndReply);
    EXPECT_EQ(o.noReplyAtBlock, 3);
    EXPECT_EQ(o.wrongChecksumAtBlock, 4);
    EXPECT_EQ(o.longReplyAtBlock, 5);
    EXPECT_EQ(o.missingDotAtBlock, 6);
    EXPECT_EQ(o.replyDelay, 250ms);
    EXPECT_EQ(line.logPath, "sim.log");
    EXPECT_EQ(line.imageOutPath, "image.bin");
    EXPECT_TRUE(sim::parseCommandLine({"--help"}).help);
    EXPECT_TRUE(sim::parseCommandLine({"--version"}).showVersion);
    // A path that begins with a slash is a path on every system.
    const auto paths = sim::parseCommandLine({"--log", "/tmp/sim.log", "--image-out", "/tmp/image.bin"});
    EXPECT_EQ(paths.logPath, "/tmp/sim.log");
    EXPECT_EQ(paths.imageOutPath, "/tmp/image.bin");
    EXPECT_EQ(sim::parseCommandLine({"--sample-image", "/tmp/SAMPLE.ZNVF"}).sampleImagePath, "/tmp/SAMPLE.ZNVF");
}

TEST(SimCommandLine, RejectsBadArguments)
{
    // Numbers must be plain decimal digits: a sign, a hex prefix, a trailing letter, a leading
    // space and a fraction are all refused. So are values out of range, such as port 70000 or
    // device type 256, which does not fit in a byte. Empty values, a missing value, a value given
    // to a flag, and unknown or stray arguments are errors as well.
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "70000"},       {"--port", "-1"},          {"--port", "+5"},
        {"--port", "0x10"},        {"--port", "12a"},         {"--port", " 12"},
        {"--port", ""},            {"--port"},                {"--device-type", "256"},
        {"--firmware-version", "12345"}, {"--firmware-version", "abc"},
        {"--version=1000"},        {"--delay", "1.5"},
        {"--no-reply-at-block", "-3"}, {"--address", ""},     {"--silent=yes"},
        {"--frobnicate"},          {"extra"},                 {"--log", ""},
    };
    for (const auto& arguments : cases) {
        std::string joined;
        // Brackets around each argument make an empty or space-led one visible in the failure
        // message, as in "[--port][ 12]".
        for (const auto& a : arguments)
            joined += "[" + a + "]";
        EXPECT_THROW(sim::parseCommandLine(arguments), std::invalid_argument) << joined;
    }
}

TEST(SimCommandLine, RefusalsSayWhatIsWrongInOurWords)
{
    // An '=' with nothing after it is an error in itself. With "--port=" and "5", the 5 must not
    // be taken as the value, and "--silent=" is refused even though its value is empty. A leading
    // slash does not introduce an option.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--port"}, "--port needs a value"},
        {{"--silent=yes"}, "--silent takes no value"},
        {{"--port", "70000"}, "--port: 70000 is larger than 65535"},
        {{"--frobnicate"}, "unknown argument '--frobnicate'"},
        {{"/silent"}, "unknown argument '/silent'"},
        {{"--port=", "5"}, "--port needs a value after '='"},
        {{"--log=", "sim.log"}, "--log needs a value after '='"},
        {{"--silent=", "--bootloader"}, "--silent takes no value"},
    };
    for (const auto& c : cases) {
        try {
            sim::parseCommandLine(c.arguments);
            // Reached just when the parser did not throw. The try block is used in place of
            // EXPECT_THROW because the text of the exception has to be compared too.
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const std::invalid_argument& error) {
            // The expected message is a std::string, so this compares the text and not two
            // pointers.
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(SimCommandLine, LogLineEscapesBytesAndShortensDataBlocks)
{
    // Any instant will do as the start, because a log line shows the time as milliseconds since
    // it.
    const auto start = std::chrono::steady_clock::now();
    // A line holds the elapsed milliseconds, the number of raw bytes and the text. The count is
    // taken before escaping, so the firmware query shows 17 although its CR and LF print as four
    // characters each. The backslash is escaped as \x5C, so that it cannot be confused with the
    // start of an escape. Block number 0 means the bytes are not a data block; with 3, a
    // placeholder replaces the 1024 characters.
    const struct {
        std::string bytes;
        int dataBlock;
        std::chrono::milliseconds at;
        std::string line;
    } cases[] = {
        {kFirmwareQuery, 0, 1234ms, "1234 17 AT+MCUFIRMWARE?\\x0D\\x0A"},
        {"I1.", 0, 0ms, "0 3 I1."},
        {std::string{char(0xFE), '\\', '\0'}, 0, 7ms, "7 3 \\xFE\\x5C\\x00"},
        {std::string(1024, '0'), 3, 50ms, "50 1024 <data block 3, 1024 chars>"},
    };
    for (const auto& c : cases) {
        sim::ReceivedDatagram datagram{c.bytes, {net::kLoopbackAddress, 5000}, start + c.at};
        EXPECT_EQ(sim::formatLogLine(datagram, c.dataBlock, start), c.line);
    }
}
