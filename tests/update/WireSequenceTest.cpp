// The exact sequence of what the protocol does with its link, and when it pauses:
// every command, every read with the time-out in force, every purge of waiting
// input, every pause, open and close, for detection and the transfer and for each
// way out of them. A stray datagram waiting at a purge point must be dropped there,
// never taken as the next reply.

#include "support/TestSupport.h"

#include "net/SocketError.h"
#include "update/Messages.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;
using zenvar::UpdateOutcome;
using namespace std::chrono_literals;

Events operator+(Events a, const Events& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An image whose region holds zeros up to offset 4,095: two blocks, both with the
// checksum 0, so every reply of the transfer is "00000000.".
std::vector<std::uint8_t> twoBlockImage()
{
    std::vector<std::uint8_t> image(65536, 0xFF);
    image[3068] = 254;
    std::fill(image.begin() + 3072, image.begin() + 4096, 0);
    return image;
}

sim::SimOptions adapterOptions(bool bootloader, bool simpleBus = false)
{
    sim::SimOptions options;
    options.bootloaderState = bootloader;
    options.simpleBusMode = simpleBus;
    return options;
}

const Events kBootloaderDetection{
    "detection starts", "host 127.0.0.1", "open", "purge", "write .", "read 1000 -> OK", "pause 100", "purge",
    "write I1.", "read 1000 -> \\xFE.", "close", "detection ends"};

const Events kFirmwareDetection{"detection starts",
                                "host 127.0.0.1",
                                "open",
                                "purge",
                                "write .",
                                "read 1000 -> OK",
                                "pause 100",
                                "purge",
                                "write I1.",
                                "read 1000 -> ?",
                                "purge",
                                "write AT+MCUFIRMWARE?\\x0D\\x0A",
                                "read 1000 -> V1000FE\\x0D\\x0A",
                                "close",
                                "detection ends"};

// The transfer of twoBlockImage(), up to the select reply.
const Events kTransferStart{"inputs locked",
                            "open",
                            "write AT+MCUFIRMWARE=\\x0D\\x0A",
                            "read 1000 -> OK\\x0D\\x0A",
                            "write P1.",
                            "read 1000 -> OK\\x0D\\x0A",
                            "pause 500",
                            "purge"};

const Events kTwoBlocks{"purge",       "write <data block 1>", "read 1000 -> 00000000.", "block 50% of MCU 1",
                        "purge",       "write <data block 2>", "read 1000 -> 00000000.", "block 100% of MCU 1",
                        "write X",     "read 1000 -> OK\\x0D\\x0A", "pause 100", "close"};

class WireSequence : public ::testing::Test {
protected:
    UpdateOutcome update(ScriptedSession& bench)
    {
        writeFile(folder.file("IMAGE.ZNVF"), twoBlockImage());
        return bench.session.Update(folder.file("IMAGE.ZNVF").string(), "127.0.0.1");
    }

    TempDir folder;
};

TEST_F(WireSequence, DetectionInEitherState)
{
    for (bool bootloader : {true, false}) {
        SCOPED_TRACE(bootloader ? "boot loader" : "firmware");
        ScriptedSession bench(adapterOptions(bootloader));
        EXPECT_TRUE(bench.session.ConnectAdapter("127.0.0.1"));
        EXPECT_EQ(bench.link.events, bootloader ? kBootloaderDetection : kFirmwareDetection);
    }
}

TEST_F(WireSequence, DetectionWithoutAnAnswerWaitsThreeTimesAndPausesOnce)
{
    sim::SimOptions silent;
    silent.silent = true;
    ScriptedSession bench(silent);
    EXPECT_FALSE(bench.session.ConnectAdapter("127.0.0.1"));
    EXPECT_EQ(bench.link.events,
              (Events{"detection starts", "host 127.0.0.1", "open", "purge", "write .", "read 1000 -> nothing",
                      "pause 100", "purge", "write I1.", "read 1000 -> nothing", "purge",
                      "write AT+MCUFIRMWARE?\\x0D\\x0A", "read 1000 -> nothing", "close", "detection ends"}));
    EXPECT_EQ(bench.link.now(), 3100ms);
}

TEST_F(WireSequence, DetectionWhoseLinkDoesNotOpenSendsNothingAndClosesNothing)
{
    ScriptedSession bench;
    bench.link.openFails = true;
    EXPECT_FALSE(bench.session.ConnectAdapter("127.0.0.1"));
    EXPECT_EQ(bench.link.events, (Events{"detection starts", "host 127.0.0.1", "open fails", "detection ends"}));
}

TEST_F(WireSequence, DetectionEndedByAnErrorClosesTheLinkAndEndsNothingElse)
{
    ScriptedSession bench;
    bench.link.raiseOnRead = 2;
    EXPECT_THROW(bench.session.ConnectAdapter("127.0.0.1"), net::SocketError);
    EXPECT_EQ(bench.link.events,
              (Events{"detection starts", "host 127.0.0.1", "open", "purge", "write .", "read 1000 -> OK", "pause 100",
                      "purge", "write I1.", "read 1000 raises", "close"}));
}

TEST_F(WireSequence, CompleteUpdate)
{
    ScriptedSession bench(adapterOptions(false));
    EXPECT_EQ(update(bench), UpdateOutcome::Completed);
    EXPECT_EQ(bench.link.events, kFirmwareDetection + kTransferStart + kTwoBlocks);
    EXPECT_EQ(bench.link.timeout(), 1000u);
}

// The controller may take its time to answer its selection: up to ten reads of the
// usual time-out, 10 s.
TEST_F(WireSequence, NoSelectReplyEndsTheTransferWithoutAbortAfterTenSeconds)
{
    sim::SimOptions options = adapterOptions(true);
    options.noSelectReply = true;
    ScriptedSession bench(options);
    EXPECT_EQ(update(bench), UpdateOutcome::TransferFailed);
    Events transfer{"inputs locked", "open", "write AT+MCUFIRMWARE=\\x0D\\x0A", "read 1000 -> OK\\x0D\\x0A", "write P1."};
    transfer.insert(transfer.end(), 10, "read 1000 -> nothing");
    EXPECT_EQ(bench.link.events, (kBootloaderDetection + transfer + Events{"pause 100", "close"}));
}

// A select reply that comes late, within those 10 s, is taken as the reply.
TEST_F(WireSequence, ASelectReplyNineSecondsLateIsTaken)
{
    ScriptedSession bench(adapterOptions(true));
    bench.link.beforeWrite = [&](const std::string& datagram) {
        sim::SimOptions options = bench.link.adapter.options();
        options.replyDelay = datagram == "P1." ? 9500ms : 0ms;
        bench.link.adapter.setOptions(options);
    };
    EXPECT_EQ(update(bench), UpdateOutcome::Completed);
}

// A stop asked for while the controller has not answered its selection yet is heard
// within a read's time-out, not 10 s later: the controller is told to abort, and the
// update ends as interrupted.
TEST_F(WireSequence, StopAskedForDuringTheWaitForTheSelectReplyAbortsAtTheNextRead)
{
    sim::SimOptions options = adapterOptions(true);
    options.noSelectReply = true;
    ScriptedSession bench(options);
    std::chrono::milliseconds selected{0};
    bench.link.afterWrite = [&](const std::string& datagram) {
        if (datagram == "P1.")
            selected = bench.link.now();
    };
    bench.stopWhen = [&] { return selected.count() > 0 && bench.link.now() >= selected + 2500ms; };
    EXPECT_EQ(update(bench), UpdateOutcome::Interrupted);
    const Events transfer{"inputs locked", "open", "write AT+MCUFIRMWARE=\\x0D\\x0A", "read 1000 -> OK\\x0D\\x0A",
                          "write P1.", "read 1000 -> nothing", "read 1000 -> nothing", "read 1000 -> nothing",
                          "write Q", "pause 100", "close"};
    EXPECT_EQ(bench.link.events, kBootloaderDetection + transfer);
    EXPECT_TRUE(bench.session.Report().transferBegan);
}

TEST_F(WireSequence, ErrorDuringTheSelectReplyClosesTheLink)
{
    ScriptedSession bench(adapterOptions(true));
    bench.link.raiseOnRead = 4;  // probe, boot-loader query, update mode, select
    EXPECT_THROW(update(bench), net::SocketError);
    const Events transfer{"inputs locked", "open", "write AT+MCUFIRMWARE=\\x0D\\x0A", "read 1000 -> OK\\x0D\\x0A",
                          "write P1.", "read 1000 raises", "pause 100", "close"};
    EXPECT_EQ(bench.link.events, kBootloaderDetection + transfer);
    EXPECT_EQ(bench.link.timeout(), 1000u);
}

TEST_F(WireSequence, BadBlockReplySendsTheAbortCommandThenPausesAndCloses)
{
    sim::SimOptions options = adapterOptions(false);
    options.wrongChecksumAtBlock = 2;
    ScriptedSession bench(options);
    EXPECT_EQ(update(bench), UpdateOutcome::TransferFailed);
    const Events blocks{"purge", "write <data block 1>", "read 1000 -> 00000000.", "block 50% of MCU 1",
                        "purge", "write <data block 2>", "read 1000 -> 01000000.", "checksum wrong",
                        "write Q", "pause 100", "close"};
    EXPECT_EQ(bench.link.events, kFirmwareDetection + kTransferStart + blocks);
}

TEST_F(WireSequence, StopAskedForAfterABlockAbortsTheTransferThere)
{
    ScriptedSession bench(adapterOptions(false));
    bench.stopWhen = [&] { return bench.link.adapter.blocksReceived() >= 1; };
    EXPECT_EQ(update(bench), UpdateOutcome::Interrupted);
    const Events blocks{"purge", "write <data block 1>", "read 1000 -> 00000000.", "block 50% of MCU 1",
                        "write Q", "pause 100", "close"};
    EXPECT_EQ(bench.link.events, kFirmwareDetection + kTransferStart + blocks);
}

TEST_F(WireSequence, StopAskedForBeforeTheTransferSendsNothingMore)
{
    ScriptedSession bench(adapterOptions(false));
    bool stopping = false;
    bench.stopWhen = [&] { return stopping; };
    bench.link.afterWrite = [&](const std::string& datagram) { stopping = datagram == "AT+MCUFIRMWARE?\r\n"; };
    EXPECT_EQ(update(bench), UpdateOutcome::Interrupted);
    EXPECT_EQ(bench.link.events, kFirmwareDetection + Events{"inputs locked"});
}

// A stray datagram (a duplicate answer, or one that came too late) waits in the input
// at a purge point. The purge must drop it; taken as the next reply, it would change
// what the protocol concludes, as each row's note says.
struct StrayCase {
    const char* name;
    bool bootloader;
    bool afterOpen;  // else after the read with that number
    int number;
    std::vector<std::string> strays;
    bool transfer;   // the purge belongs to the transfer, else to detection
};

void PrintTo(const StrayCase& c, std::ostream* out)
{
    *out << c.name;
}

const StrayCase kStrays[] = {
    // Taken by the probe's read, an echo would be seen where there is none.
    {"AfterOpeningForDetection", false, true, 1, {"."}, false},
    // Taken by the boot-loader query's read, the boot loader would seem to answer.
    {"AfterTheProbesAnswer", false, false, 1, {"\xFE."}, false},
    // Taken by the firmware query's read, another version would be shown.
    {"AfterTheBootloaderQuerysAnswer", false, false, 2, {"V9999FE\r\n"}, false},
    // Two of them: one purge each before the first block; either left would be
    // taken as that block's (wrong) checksum reply.
    {"AfterTheSelectReply", true, false, 4, {"11111111.", "22222222."}, true},
    // Taken by the second block's read, its checksum would be wrong.
    {"AfterTheFirstBlocksAnswer", true, false, 5, {"11111111."}, true},
};

class StrayDatagram : public WireSequence, public ::testing::WithParamInterface<StrayCase> {};

TEST_P(StrayDatagram, IsDroppedAtThePurge)
{
    const StrayCase& c = GetParam();
    ScriptedSession bench(adapterOptions(c.bootloader));
    (c.afterOpen ? bench.link.strayAfterOpen : bench.link.strayAfterRead)[c.number] = c.strays;

    if (c.transfer) {
        EXPECT_EQ(update(bench), UpdateOutcome::Completed);
    } else {
        ASSERT_TRUE(bench.session.ConnectAdapter("127.0.0.1"));
        EXPECT_FALSE(bench.session.SimpleBusMode);
        EXPECT_EQ(bench.session.ControllerVersion(), "10.00.FE");
    }
    int dropped = 0;
    for (const std::string& event : bench.link.events)
        dropped += event.starts_with("purge drops ");
    EXPECT_EQ(dropped, int(c.strays.size()));
}

INSTANTIATE_TEST_SUITE_P(AtEachPurgePoint, StrayDatagram, ::testing::ValuesIn(kStrays),
                         [](const auto& info) { return std::string(info.param.name); });

// The probe looks at its reply's first byte only when a reply came: after a time-out
// the buffer still holds whatever an earlier exchange left there.
TEST_F(WireSequence, ProbeWithoutAnswerNeverReadsAnOldEcho)
{
    sim::SimOptions silent;
    silent.silent = true;
    ScriptedSession bench(silent);
    bench.session.Response[0] = '.';
    bench.session.SimpleBusMode = true;
    EXPECT_FALSE(bench.session.ConnectAdapter("127.0.0.1"));
    EXPECT_FALSE(bench.session.SimpleBusMode);
}

}  // namespace
