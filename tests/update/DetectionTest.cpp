// Detection: whether the adapter echoes, which state the controller is in, and what
// the session keeps of it for the version text and the device type. What the window
// makes of it is in tests/app/VersionButtonTest.cpp.

#include "support/TestSupport.h"

#include "update/DeviceType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Commands = std::vector<std::string>;

const Commands kBootOnly{".", "I1."};
const Commands kBoth{".", "I1.", "AT+MCUFIRMWARE?\r\n"};

sim::SimOptions options(bool bootloader, bool simple)
{
    sim::SimOptions o;
    o.bootloaderState = bootloader;
    o.simpleBusMode = simple;
    return o;
}

sim::SimOptions withBootReply(sim::SimOptions o, std::string reply)
{
    o.bootloaderReply = std::move(reply);
    return o;
}

sim::SimOptions withFirmwareReply(sim::SimOptions o, std::string reply)
{
    o.firmwareReply = std::move(reply);
    return o;
}

sim::SimOptions withProbeReply(sim::SimOptions o, std::string reply)
{
    o.probeReply = std::move(reply);
    return o;
}

TEST(SessionState, StartsWithNothingDetectedAndAnEmptyImage)
{
    ScriptedSession bench;
    const zenvar::AdapterSession& session = bench.session;
    EXPECT_EQ(session.DataBuffer.size(), 256u * 1024u);
    EXPECT_TRUE(std::all_of(session.DataBuffer.begin(), session.DataBuffer.end(), [](auto b) { return b == 0; }));
    EXPECT_EQ(session.CmdStr, "");
    EXPECT_TRUE(std::all_of(session.Response.begin(), session.Response.end(), [](char c) { return c == 0; }));
    EXPECT_FALSE(session.MCInBootloaderStatus);
    EXPECT_FALSE(session.SimpleBusMode);
    // Nothing detected: a version text of blanks, and no device type to be read
    // from an answer that never came.
    EXPECT_EQ(session.ControllerVersion(), "  .  .  ");
    EXPECT_THROW((void)session.DetectedDeviceType(), zenvar::ConversionError);
    EXPECT_TRUE(bench.link.events.empty());  // nothing is sent before an operation asks
}

TEST(StripEcho, FollowsTheEchoRuleAndNeverTouchesBytesBehindThePayload)
{
    struct Case {
        bool simpleBusMode;
        std::int32_t echo;
        std::int32_t received;
        std::int32_t expected;
        std::string bufferAfter;  // first 8 bytes of Response afterwards
    };
    const std::string before = "I1.\xFE.xyz";
    const Case cases[] = {
        {false, 3, 5, 5, before},   // whole reply is payload
        {false, 17, 0, 0, before},  // time-out outside simple bus mode
        {true, 3, 5, 2, "\xFE..\xFE.xyz"},  // bytes 3 and 4 moved to 0 and 1
        {true, 3, 3, 0, before},    // exactly the echo
        {true, 3, 0, -3, before},   // time-out
        {true, 3, 2, -1, before},   // bare answer without echo
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "simple=" << c.simpleBusMode << " echo=" << c.echo << " received=" << c.received);
        ScriptedSession bench;
        zenvar::AdapterSession& session = bench.session;
        session.SimpleBusMode = c.simpleBusMode;
        std::memcpy(session.Response.data(), before.data(), before.size());
        EXPECT_EQ(session.StripEcho(c.echo, c.received), c.expected);
        EXPECT_EQ(std::string(session.Response.data(), 8), c.bufferAfter);
    }
}

struct DetectionCase {
    std::string name;
    sim::SimOptions options;
    bool identified;
    bool bootloader;
    bool simpleBusMode;
    Commands sent;
};

void PrintTo(const DetectionCase& c, std::ostream* out)
{
    *out << c.name;
}

class Detection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(Detection, IdentifiesTheStateAndSendsExactlyTheQueries)
{
    const DetectionCase& c = GetParam();
    ScriptedSession bench(c.options);

    EXPECT_EQ(bench.session.ConnectAdapter("127.0.0.1"), c.identified);

    EXPECT_EQ(bench.link.written, c.sent);
    EXPECT_EQ(bench.session.SimpleBusMode, c.simpleBusMode);
    if (c.identified) {
        EXPECT_EQ(bench.session.MCInBootloaderStatus, c.bootloader);
    }
    EXPECT_FALSE(bench.link.isOpen());
    EXPECT_EQ(bench.link.host(), "127.0.0.1");
    // The window sets its status line at the first and clears it at the last,
    // whatever detection found.
    EXPECT_EQ(bench.link.events.front(), "detection starts");
    EXPECT_EQ(bench.link.events.back(), "detection ends");
}

INSTANTIATE_TEST_SUITE_P(
    States, Detection,
    ::testing::Values(
        DetectionCase{"BootloaderPlain", options(true, false), true, true, false, kBootOnly},
        DetectionCase{"BootloaderSimpleBus", options(true, true), true, true, true, kBootOnly},
        DetectionCase{"FirmwarePlain", options(false, false), true, false, false, kBoth},
        DetectionCase{"FirmwareSimpleBus", options(false, true), true, false, true, kBoth},
        // Payloads to the boot-loader query that do not identify it lead on to the firmware query.
        DetectionCase{"BootPayloadOneByte", withBootReply(options(false, false), "."), true, false, false, kBoth},
        DetectionCase{"BootPayloadTwoBytesNoDot", withBootReply(options(false, false), "\xFEx"), true, false, false, kBoth},
        DetectionCase{"BootPayloadThreeBytes", withBootReply(options(false, false), "\xFE.."), true, false, false, kBoth},
        DetectionCase{"BootPayloadTwoBytesSimpleBus", withBootReply(options(false, true), "\x01."), true, true, true, kBootOnly},
        // Any nine bytes answer the firmware query; eight or ten do not.
        DetectionCase{"FirmwarePayloadNineAnyBytes", withFirmwareReply(options(false, false), std::string("\0\xFF\x80zzzzzz", 9)), true, false, false, kBoth},
        DetectionCase{"FirmwarePayloadEight", withFirmwareReply(options(false, false), "V1000FE\r"), false, false, false, kBoth},
        DetectionCase{"FirmwarePayloadTen", withFirmwareReply(options(false, false), "V1000FE\r\n!"), false, false, false, kBoth},
        DetectionCase{"FirmwarePayloadEightSimpleBus", withFirmwareReply(options(false, true), "V1000FE\r"), false, false, true, kBoth},
        // The probe's answer alone decides the bus mode: a "." first means echoes,
        // so bare answers then come out one echo short and identify nothing.
        DetectionCase{"BareAnswersAfterEchoingProbe", withProbeReply(options(true, false), "."), false, false, true, kBoth},
        DetectionCase{"LongProbeAnswerStartingWithDot", withProbeReply(options(true, false), ".OK"), false, false, true, kBoth},
        DetectionCase{"ProbeAnswerWithDotLater", withProbeReply(options(true, false), "x."), true, true, false, kBootOnly}),
    [](const auto& info) { return info.param.name; });

TEST(DetectionFailure, NoAnswerClearsTheEchoModeAndKeepsTheLastState)
{
    ScriptedSession bench(options(true, true));
    ASSERT_TRUE(bench.session.ConnectAdapter("127.0.0.1"));
    ASSERT_TRUE(bench.session.SimpleBusMode);
    ASSERT_TRUE(bench.session.MCInBootloaderStatus);

    sim::SimOptions silent;
    silent.silent = true;
    bench.link.adapter.setOptions(silent);
    bench.link.written.clear();

    EXPECT_FALSE(bench.session.ConnectAdapter("127.0.0.1"));

    EXPECT_EQ(bench.link.written, kBoth);
    EXPECT_FALSE(bench.session.SimpleBusMode);
    EXPECT_TRUE(bench.session.MCInBootloaderStatus);  // kept from the last detection
}

// The boot loader names its type in the first byte of its answer, the firmware as two
// hex digits behind the version; in simple bus mode both come behind the echo.
TEST(DetectedDeviceType, IsReadWhereTheStateOfTheControllerPutsIt)
{
    struct Case {
        std::string name;
        sim::SimOptions options;
        int type;
    };
    auto withType = [](sim::SimOptions o, std::uint8_t type) {
        o.deviceType = type;
        return o;
    };
    auto withVersion = [](sim::SimOptions o, std::string version) {
        o.version = std::move(version);
        return o;
    };
    const Case cases[] = {
        {"boot loader", withType(options(true, false), 253), 253},
        {"boot loader, simple bus", withType(options(true, true), 254), 254},
        {"firmware", withType(options(false, false), 0x12), 0x12},
        {"firmware, simple bus", options(false, true), 254},
        {"firmware, lower-case hex", withVersion(options(false, false), "1000fe"), 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession bench(c.options);
        ASSERT_TRUE(bench.session.ConnectAdapter("127.0.0.1"));
        EXPECT_EQ(bench.session.DetectedDeviceType(), c.type);
    }
}

TEST(DetectedDeviceType, FirmwareAnswerWithoutHexDigitsRaisesAConversionError)
{
    sim::SimOptions o;
    o.version = "1000Z1";
    ScriptedSession bench(o);
    ASSERT_TRUE(bench.session.ConnectAdapter("127.0.0.1"));
    try {
        bench.session.DetectedDeviceType();
        ADD_FAILURE() << "no error raised";
    } catch (const zenvar::ConversionError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "'Z1' is not a valid hexadecimal device type in the adapter's firmware reply.");
    }
}

}  // namespace
