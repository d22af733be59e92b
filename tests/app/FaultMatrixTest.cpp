// Every fault the simulated adapter can play, in both bus modes and both states of
// the controller, each as one press of "Update" with a ten-block image, over the
// scripted link in virtual time.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;
using namespace std::chrono_literals;

const std::string kComplete = "Update Complete. Turn off power.";
const std::string kFailed = "Firmware update failed. Cycle power to adapter and try again!";
const std::string kCannotConnect = "Can not connect to a Zenvar WiFi adapter.";
const std::string kUpdateMode = "AT+MCUFIRMWARE=\r\n";
const std::string kFirmwareQuery = "AT+MCUFIRMWARE?\r\n";
constexpr std::int32_t kLastData = 8191;  // region end 8,192: ten blocks, 10% each
constexpr int kBlocks = 10;
constexpr int kMiddleBlock = 5;

enum class Outcome { Completes, NoAdapter, TransferFails };

// One fault and what it must lead to, whatever the bus mode and the state.
struct Fault {
    std::string name;
    void (*apply)(sim::SimOptions&);
    bool delayFromFirstBlock = false;  // 1,500 ms late replies, only once blocks flow
    Outcome outcome = Outcome::Completes;
    int blocksSent = kBlocks;          // data commands that go out
    bool aborts = false;               // "Q" follows the last of them
    std::string promptAtBox;           // the status line while the failure box is up
};

struct MatrixCase {
    Fault fault;
    bool bootloader;
    bool simpleBus;
};

void PrintTo(const MatrixCase& c, std::ostream* out)
{
    *out << c.fault.name << (c.bootloader ? " / boot loader" : " / firmware")
         << (c.simpleBus ? " / simple bus" : " / plain");
}

std::string caseName(const MatrixCase& c)
{
    return c.fault.name + (c.bootloader ? "_Bootloader" : "_Firmware") + (c.simpleBus ? "_SimpleBus" : "_Plain");
}

std::string progress(int blocksAcknowledged)
{
    return blocksAcknowledged == 0 ? "" : std::to_string(10 * blocksAcknowledged) + "% of MCU 1";
}

// A reply that is missing, malformed or carries the wrong checksum at one block.
std::vector<Fault> blockFaults()
{
    struct Kind {
        std::string name;
        void (*at[3])(sim::SimOptions&);  // first, middle, last block
        bool checksum;
    };
    const Kind kinds[] = {
        {"NoReply",
         {[](auto& o) { o.noReplyAtBlock = 1; }, [](auto& o) { o.noReplyAtBlock = kMiddleBlock; },
          [](auto& o) { o.noReplyAtBlock = kBlocks; }},
         false},
        {"WrongChecksum",
         {[](auto& o) { o.wrongChecksumAtBlock = 1; }, [](auto& o) { o.wrongChecksumAtBlock = kMiddleBlock; },
          [](auto& o) { o.wrongChecksumAtBlock = kBlocks; }},
         true},
        {"TenCharacterReply",
         {[](auto& o) { o.longReplyAtBlock = 1; }, [](auto& o) { o.longReplyAtBlock = kMiddleBlock; },
          [](auto& o) { o.longReplyAtBlock = kBlocks; }},
         false},
        {"MissingDot",
         {[](auto& o) { o.missingDotAtBlock = 1; }, [](auto& o) { o.missingDotAtBlock = kMiddleBlock; },
          [](auto& o) { o.missingDotAtBlock = kBlocks; }},
         false},
    };
    const std::pair<std::string, int> places[] = {{"First", 1}, {"Middle", kMiddleBlock}, {"Last", kBlocks}};

    std::vector<Fault> faults;
    for (const Kind& kind : kinds) {
        for (std::size_t p = 0; p < 3; ++p) {
            const int block = places[p].second;
            faults.push_back(Fault{kind.name + "AtBlock" + places[p].first, kind.at[p], false, Outcome::TransferFails,
                                   block, true, kind.checksum ? "Checksum error." : progress(block - 1)});
        }
    }
    return faults;
}

std::vector<Fault> faults()
{
    using O = Outcome;
    std::vector<Fault> all{
        {"NoFault", [](auto&) {}, false, O::Completes, kBlocks, false, ""},
        {"Silence", [](auto& o) { o.silent = true; }, false, O::NoAdapter, 0, false, ""},
        {"NoUpdateModeReply", [](auto& o) { o.noUpdateModeReply = true; }, false, O::Completes, kBlocks, false, ""},
        // Nothing follows a missing select reply, not even the abort command.
        {"NoSelectReply", [](auto& o) { o.noSelectReply = true; }, false, O::TransferFails, 0, false, ""},
        {"NoEndReply", [](auto& o) { o.noEndReply = true; }, false, O::Completes, kBlocks, false, ""},
        {"Delay200ms", [](auto& o) { o.replyDelay = 200ms; }, false, O::Completes, kBlocks, false, ""},
        // Every answer comes after its read gave up: the boot-loader query's read
        // takes the probe's late answer, the firmware query's read finds nothing.
        {"Delay1500ms", [](auto& o) { o.replyDelay = 1500ms; }, false, O::NoAdapter, 0, false, ""},
        {"Delay1500msFromFirstBlock", [](auto&) {}, true, O::TransferFails, 1, true, ""},
    };
    for (Fault& f : blockFaults())
        all.push_back(std::move(f));
    return all;
}

std::vector<MatrixCase> matrix()
{
    std::vector<MatrixCase> cases;
    for (const Fault& fault : faults())
        for (bool bootloader : {false, true})
            for (bool simpleBus : {false, true})
                cases.push_back({fault, bootloader, simpleBus});
    return cases;
}

// What the window showed while an error box was up.
struct BoxSeen {
    std::string text;
    std::string prompt;
    tk::TColor colour;
    bool inputsDisabled;
};

class FaultMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(FaultMatrix, EndsAsTheAdapterAnsweredAndCleansUp)
{
    const MatrixCase& c = GetParam();
    sim::SimOptions options;
    options.bootloaderState = c.bootloader;
    options.simpleBusMode = c.simpleBus;
    c.fault.apply(options);

    ScriptedWindow bench(options);
    ScriptedLink& link = bench.link;
    TfUpdate& form = *bench.window.form;
    if (c.fault.delayFromFirstBlock) {
        sim::SimOptions late = options;
        late.replyDelay = 1500ms;
        link.afterWrite = [&link, late](const std::string& datagram) {
            if (datagram == "P1.")
                link.adapter.setOptions(late);
        };
    }
    TempDir folder;
    const auto image = makeImage(kLastData);
    writeFile(folder.file("image.ZNVF"), image);
    form.ePGMFileName.setText(folder.file("image.ZNVF").string());

    std::vector<BoxSeen> boxes;
    bench.window.platform.onErrorBox = [&](const tk::HeadlessPlatform::ShownBox& box) {
        boxes.push_back({box.text, form.lbPrompt.text(), form.lbPrompt.color(), !form.btVersion.enabled()});
    };
    form.btPGMLoad.click();

    // What the adapter must have received, in order.
    Texts expected{".", "I1."};
    if (!c.bootloader || c.fault.outcome == Outcome::NoAdapter)
        expected.push_back(kFirmwareQuery);
    if (c.fault.outcome != Outcome::NoAdapter) {
        expected.insert(expected.end(), {kUpdateMode, "P1."});
        expected.insert(expected.end(), std::size_t(c.fault.blocksSent), kDataCommand);
        if (c.fault.aborts)
            expected.push_back("Q");
        else if (c.fault.outcome == Outcome::Completes)
            expected.push_back("X");
    }
    EXPECT_EQ(link.sentCommands(), expected);

    switch (c.fault.outcome) {
    case Outcome::Completes:
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        EXPECT_EQ(form.lbPrompt.text(), kComplete);
        EXPECT_EQ(form.lbPrompt.color(), tk::clLime);
        break;
    case Outcome::NoAdapter:
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, kCannotConnect);
        EXPECT_EQ(boxes[0].prompt, "");
        EXPECT_EQ(boxes[0].colour, tk::clBtnFace);
        EXPECT_FALSE(boxes[0].inputsDisabled);  // detection runs before the inputs are disabled
        break;
    case Outcome::TransferFails:
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, kFailed);
        EXPECT_EQ(boxes[0].prompt, c.fault.promptAtBox);
        EXPECT_EQ(boxes[0].colour, c.fault.promptAtBox.empty() ? tk::clBtnFace : tk::clRed);
        EXPECT_TRUE(boxes[0].inputsDisabled);
        break;
    }
    if (c.fault.outcome != Outcome::Completes) {
        EXPECT_EQ(form.lbPrompt.text(), "");
        EXPECT_EQ(form.lbPrompt.color(), tk::clBtnFace);
    }

    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(link.timeout(), 1000u);
    EXPECT_TRUE(form.btPGMLoad.enabled());
    EXPECT_TRUE(form.btVersion.enabled());
    EXPECT_TRUE(form.btSelectPGMFile.enabled());
    EXPECT_TRUE(form.ePGMFileName.enabled());

    // The adapter holds the start of the file's region, block by block, and all of
    // it after a completed update.
    const std::vector<std::uint8_t> region(image.begin() + 3072, image.begin() + kLastData + 1);
    const auto& assembled = link.adapter.image();
    EXPECT_EQ(assembled.size(), std::size_t(c.fault.blocksSent) * 512);
    ASSERT_LE(assembled.size(), region.size());
    EXPECT_TRUE(std::equal(assembled.begin(), assembled.end(), region.begin()));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(matrix()),
                         [](const auto& info) { return caseName(info.param); });

}  // namespace
