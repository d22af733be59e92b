/*
 * Checks how the loader finds an adapter: which queries go out, how echoes are cut from replies,
 * and in what state the form and the link are left. Detection sends the probe, then the
 * boot-loader query, and the firmware query only if the boot-loader query identified nothing; the
 * tests compare that whole list. StripEcho runs on the reply buffer alone, the other tests go
 * through ConnectAdapter or a click on btVersion. TransferMode and AdapterPort are globals shared
 * by the tests, so a value set in one can reach the next.
 */
#include "support/TestSupport.h"

#include "net/UdpSocket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Commands = std::vector<std::string>;

const std::string kProbe = ".";
const std::string kBootQuery = "I1.";
// 17 characters with CR and LF, the echo length in the StripEcho test's first time-out case;
// kBootQuery has the 3 used in the other cases.
const std::string kFirmwareQuery = "AT+MCUFIRMWARE?\r\n";
const std::string kCannotConnect = "Can not connect to a Zenvar WiFi adapter.";

// The explicit length keeps zero bytes, at which a string built from the bare pointer would end.
std::string payload(const TfUpdate& form, std::size_t length)
{
    return std::string(form.Response.data(), length);
}

// --- StripEcho works on the reply buffer alone; no adapter needed. ---

TEST(StripEcho, FollowsTheEchoRuleAndNeverTouchesBytesBehindThePayload)
{
    struct Case {
        bool simpleBusMode;
        std::int32_t echo;
        std::int32_t received;
        std::int32_t expected;
        std::string bufferAfter;  // first 8 bytes of Response afterwards
    };
    // The buffer holds the 3-byte echo, a two-byte answer, and xyz as bytes behind the payload. In
    // simple bus mode the result is received minus echo: 5 - 3 = 2, and 0 - 3 = -3 on a time-out,
    // so a negative result means that less than the echo arrived. Bytes move only when the result
    // is positive; outside this mode the received count comes back unchanged.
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
        // A new form for each case, so neither the mode nor the buffer carries over from the case
        // before.
        HeadlessWindow window;
        TfUpdate& form = *window.form;
        form.SimpleBusMode = c.simpleBusMode;
        std::memcpy(form.Response.data(), before.data(), before.size());
        EXPECT_EQ(TfUpdateAccess::StripEcho(form, c.echo, c.received), c.expected);
        EXPECT_EQ(payload(form, 8), c.bufferAfter);
    }
}

// --- Detection against the simulated adapter. ---

struct DetectionCase {
    std::string name;
    sim::SimOptions options;
    bool identified;
    // Compared only when identified is true.
    bool bootloader;
    bool simpleBusMode;
    // The complete list in order, so a repeated or surplus query fails the case too.
    Commands sent;
};

// GoogleTest finds this by overload and prints the name instead of the object's raw bytes.
void PrintTo(const DetectionCase& c, std::ostream* out)
{
    *out << c.name;
}

class Detection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(Detection, IdentifiesTheStateAndSendsExactlyTheQueries)
{
    const DetectionCase& c = GetParam();
    AdapterBench bench(c.options);
    TfUpdate& form = *bench.form;
    // Any value but 0 would do: it makes the 0 expected below proof of a reset.
    TransferMode = 6;

    EXPECT_EQ(TfUpdateAccess::ConnectAdapter(form), c.identified);

    EXPECT_EQ(bench.adapter.commands(), c.sent);
    EXPECT_EQ(form.SimpleBusMode, c.simpleBusMode);
    // A failed detection keeps the flag of the last one, so its value would say nothing about this
    // attempt.
    if (c.identified) {
        EXPECT_EQ(form.MCInBootloaderStatus, c.bootloader);
    }
    EXPECT_EQ(bench.boxTexts(), c.identified ? Commands{} : Commands{kCannotConnect});
    EXPECT_EQ(form.lbPrompt.text(), "");
    EXPECT_EQ(TransferMode, 0);
    EXPECT_FALSE(AdapterPort.Enabled);
    EXPECT_EQ(AdapterPort.Host, "127.0.0.1");
}

sim::SimOptions options(bool bootloader, bool simple)
{
    sim::SimOptions o;
    o.bootloaderState = bootloader;
    o.simpleBusMode = simple;
    return o;
}

// Takes the options by value, changes one reply and returns them, so that it can wrap a call of
// options() inside the case table.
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

// The list when the boot-loader query settles the matter; kBoth is the list when it does not,
// whether or not the firmware query then succeeds.
const Commands kBootOnly{kProbe, kBootQuery};
const Commands kBoth{kProbe, kBootQuery, kFirmwareQuery};

// A two-byte boot-loader payload with a dot second identifies the adapter, whatever its first
// byte; one byte, three bytes or a missing dot do not. The zero byte that starts the nine-byte
// firmware reply needs the explicit length, or the string would be empty. When the probe wrongly
// suggests echoes, a bare two-byte answer counts as 2 - 3 = -1.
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

TEST(DetectionFailure, NoAnswerGivesOneBoxAndClearsTheEchoMode)
{
    AdapterBench bench(options(true, true));
    TfUpdate& form = *bench.form;
    // This first, successful detection turns the echo mode on, so the false expected later must
    // come from the second attempt.
    ASSERT_TRUE(TfUpdateAccess::ConnectAdapter(form));
    ASSERT_TRUE(form.SimpleBusMode);

    bench.adapter.setOptions([] {
        sim::SimOptions o;
        o.silent = true;
        return o;
    }());
    // Drops the first attempt's commands, so the list compared below belongs to the silent attempt
    // alone.
    bench.adapter.clear();
    form.MCInBootloaderStatus = true;
    int processedBeforeBox = -1;
    // Copies the counter at the moment the box opens, which tells a pass before the box from one
    // after it; -1 would remain if no box came.
    bench.platform.onErrorBox = [&](const auto&) { processedBeforeBox = bench.platform.processMessagesCalls; };
    const int processedBefore = bench.platform.processMessagesCalls;

    EXPECT_FALSE(TfUpdateAccess::ConnectAdapter(form));

    EXPECT_EQ(bench.adapter.commands(), kBoth);
    EXPECT_FALSE(form.SimpleBusMode);
    EXPECT_TRUE(form.MCInBootloaderStatus);  // kept from the last detection
    ASSERT_EQ(bench.platform.boxes.size(), 1u);
    EXPECT_EQ(bench.platform.boxes[0].text, kCannotConnect);
    EXPECT_EQ(bench.platform.boxes[0].caption, "Error");
    // Pending messages are processed exactly once, before the box.
    EXPECT_EQ(processedBeforeBox, processedBefore + 1);
    EXPECT_EQ(bench.platform.processMessagesCalls, processedBefore + 1);
    EXPECT_FALSE(AdapterPort.Enabled);
}

TEST(DetectionFailure, TheStatusLineTellsOfTheAttemptWhileTheAdapterIsAsked)
{
    AdapterBench bench(options(true, false));
    std::vector<std::string> seen;
    bench.adapter.setObserver([&](const sim::ReceivedDatagram&, int) { seen.push_back(bench.form->lbPrompt.text()); });
    ASSERT_TRUE(TfUpdateAccess::ConnectAdapter(*bench.form));
    // The observer refers to seen, which is destroyed before bench, so it must not stay installed.
    bench.adapter.setObserver(nullptr);
    ASSERT_FALSE(seen.empty());
    for (const auto& text : seen)
        EXPECT_EQ(text, "Trying to connect to a Zenvar WiFi adapter ...");
}

// --- The destination rule. ---

TEST(Destination, AddressBoxTextIsUsedExactlyAsTyped)
{
    AdapterBench bench(options(true, false));
    TfUpdate& form = *bench.form;
    // The leading blank is not trimmed, so the name lookup fails before a query is sent.
    form.eIPAddress.setText(" 127.0.0.1");
    form.btVersion.click();

    EXPECT_EQ(AdapterPort.Host, " 127.0.0.1");
    EXPECT_TRUE(bench.adapter.commands().empty());
    ASSERT_EQ(bench.platform.boxes.size(), 1u);
    EXPECT_EQ(bench.platform.boxes[0].text, "Socket Error # 11001\r\nHost not found.");
    EXPECT_EQ(bench.platform.boxes[0].caption, "zenvar-loader");
}

TEST(Destination, BroadcastTickedGoesToTheBroadcastAddressWhateverTheBoxHolds)
{
    // Inside a network namespace with no interfaces the broadcast cannot leave the
    // machine; the send fails, and the host the link was given is what counts.
    const std::string host = runWithoutNetwork([] {
        HeadlessWindow window;
        window.form->eIPAddress.setText("127.0.0.1");
        window.form->cbBroadcast.setChecked(true);
        window.form->btVersion.click();
        // The suffix lets one string carry two results: the comparison fails for a wrong host and
        // also for a link left open.
        return AdapterPort.Host + (AdapterPort.Enabled ? " <left open>" : "");
    });
    EXPECT_EQ(host, "255.255.255.255");
}

// --- An error raised by the link during detection. ---

TEST(DetectionError, LeavesTheHandlerAfterTheCleanUp)
{
    HeadlessWindow window;
    TfUpdate& form = *window.form;
    form.eIPAddress.setText("127.0.0.1");
    // Port 0 makes the system choose a free port; the temporary socket is gone at the end of the
    // statement, and a datagram to that port is then refused.
    AdapterPort.Port = net::UdpSocket::bound({net::kLoopbackAddress, 0}).localEndpoint().port;  // nobody listens
    form.ePGMFileName.setText("image.ZNVF");
    TransferMode = 6;

    bool controlsWereDisabled = false;
    // Samples the button while the box is up, since after the click it could no longer be seen
    // whether the clean-up came first.
    window.platform.onErrorBox = [&](const auto&) { controlsWereDisabled = !form.btVersion.enabled(); };
    form.btVersion.click();
    // AdapterPort outlives this test, so the port nobody listens on must not stay set.
    AdapterPort.Port = 11880;

    ASSERT_EQ(window.platform.boxes.size(), 1u);
    EXPECT_EQ(window.platform.boxes[0].text,
              "Socket Error # " + std::to_string(ECONNREFUSED) + "\r\nConnection refused.");
    EXPECT_EQ(window.platform.boxes[0].caption, "zenvar-loader");
    EXPECT_FALSE(controlsWereDisabled);  // the clean-up ran before the box
    EXPECT_EQ(form.lbPrompt.text(), "Trying to connect to a Zenvar WiFi adapter ...");
    EXPECT_FALSE(AdapterPort.Enabled);
    EXPECT_TRUE(form.btPGMLoad.enabled());
    EXPECT_TRUE(form.btVersion.enabled());
    EXPECT_TRUE(form.btSelectPGMFile.enabled());
    EXPECT_TRUE(form.ePGMFileName.enabled());
    EXPECT_EQ(TransferMode, 0);
}

}  // namespace
