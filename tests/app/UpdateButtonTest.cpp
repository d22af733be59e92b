// What the window shows of each way an update ends: the status line at every message
// pass, the box with its caption and what the window shows while it is up, the line
// and its colour afterwards, and the inputs. Every fault of the transfer, in both
// states and bus modes, is in FaultMatrixTest.cpp.

#include "support/TestSupport.h"

#include "net/SocketError.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

const std::string kComplete = "Update Complete. Turn off power.";
const std::string kFailed = "Firmware update failed. Cycle power to adapter and try again!";
constexpr std::int32_t kLastData = 4096;  // region end 5,120: four blocks, 25% each

// An error box and what the window showed while it was up.
struct BoxSeen {
    std::string text;
    std::string caption;
    std::string line;
    tk::TColor colour;
    bool inputsDisabled;

    bool operator==(const BoxSeen&) const = default;
};

void PrintTo(const BoxSeen& box, std::ostream* out)
{
    *out << "\"" << box.text << "\" [" << box.caption << "] over \"" << box.line << "\" colour " << box.colour
         << (box.inputsDisabled ? ", inputs disabled" : ", inputs enabled");
}

enum class File { Missing, Image, OneByteShort, ForAnotherDevice };

struct OutcomeCase {
    std::string name;
    sim::SimOptions adapter{};
    int raiseOnRead = 0;  // the link's read with this number raises "Connection refused"
    File file = File::Image;
    std::optional<BoxSeen> box{};  // none: no box at all
    Texts linesAtMessagePasses{};
    std::string lineAfter{};
    tk::TColor colourAfter = tk::clBtnFace;
};

void PrintTo(const OutcomeCase& c, std::ostream* out)
{
    *out << c.name;
}

class UpdateButton : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(UpdateButton, ShowsHowTheUpdateEnded)
{
    const OutcomeCase& c = GetParam();
    ScriptedWindow bench(c.adapter);
    bench.link.raiseOnRead = c.raiseOnRead;
    TfUpdate& form = *bench.window.form;
    tk::HeadlessPlatform& platform = bench.window.platform;

    TempDir folder;
    const auto path = folder.file("image.ZNVF");
    if (c.file != File::Missing) {
        auto image = makeImage(kLastData, c.file == File::ForAnotherDevice ? 253 : 254);
        if (c.file == File::OneByteShort)
            image.pop_back();
        writeFile(path, image);
    }
    form.ePGMFileName.setText(path.string());
    // As an earlier update left it.
    form.lbPrompt.setText(kComplete);
    form.lbPrompt.setColor(tk::clLime);

    Texts linesAtPasses;
    platform.onProcessMessages = [&] { linesAtPasses.push_back(form.lbPrompt.text()); };
    std::vector<BoxSeen> boxes;
    bool linkOpenAtABox = false;
    platform.onErrorBox = [&](const tk::HeadlessPlatform::ShownBox& box) {
        boxes.push_back({box.text, box.caption, form.lbPrompt.text(), form.lbPrompt.color(), !form.btVersion.enabled()});
        linkOpenAtABox = linkOpenAtABox || bench.link.isOpen();
    };
    form.btPGMLoad.click();

    EXPECT_EQ(boxes, c.box ? std::vector<BoxSeen>{*c.box} : std::vector<BoxSeen>{});
    EXPECT_FALSE(linkOpenAtABox);
    EXPECT_EQ(linesAtPasses, c.linesAtMessagePasses);
    EXPECT_EQ(form.lbPrompt.text(), c.lineAfter);
    EXPECT_EQ(form.lbPrompt.color(), c.colourAfter);
    EXPECT_TRUE(form.btPGMLoad.enabled());
    EXPECT_TRUE(form.btVersion.enabled());
    EXPECT_TRUE(form.btSelectPGMFile.enabled());
    EXPECT_TRUE(form.ePGMFileName.enabled());
    EXPECT_FALSE(bench.link.isOpen());
    EXPECT_EQ(bench.link.timeout(), 1000u);
}

sim::SimOptions silent()
{
    sim::SimOptions o;
    o.silent = true;
    return o;
}

sim::SimOptions bootloader(std::uint8_t deviceType = 254)
{
    sim::SimOptions o;
    o.bootloaderState = true;
    o.deviceType = deviceType;
    return o;
}

sim::SimOptions firmwareVersion(std::string version)
{
    sim::SimOptions o;
    o.version = std::move(version);
    return o;
}

sim::SimOptions noReplyAtBlock(int block)
{
    sim::SimOptions o;
    o.noReplyAtBlock = block;
    return o;
}

sim::SimOptions noSelectReply()
{
    sim::SimOptions o;
    o.noSelectReply = true;
    return o;
}

// A box raised by the window itself, over a neutral line.
BoxSeen windowBox(std::string text, bool inputsDisabled)
{
    return {std::move(text), "Error", "", tk::clBtnFace, inputsDisabled};
}

// An error that left the handler: the default handler's box, captioned with the
// program's title, comes up once the handler has cleaned up and enabled the inputs.
BoxSeen defaultHandlerBox(std::string text)
{
    return {std::move(text), "zenvar-loader", "", tk::clBtnFace, false};
}

const Texts kDetectionPass{""};

INSTANTIATE_TEST_SUITE_P(
    Outcomes, UpdateButton,
    ::testing::Values(
        OutcomeCase{.name = "FileOpenError",
                    .file = File::Missing,
                    .box = windowBox("File open error.", false)},
        OutcomeCase{.name = "NoAdapter",
                    .adapter = silent(),
                    .box = windowBox("Can not connect to a Zenvar WiFi adapter.", false),
                    .linesAtMessagePasses = kDetectionPass},
        OutcomeCase{.name = "UnsupportedDevice",
                    .adapter = bootloader(253),
                    .box = windowBox("The device is not supported by this version of firmware loader.", false),
                    .linesAtMessagePasses = kDetectionPass},
        OutcomeCase{.name = "WrongFileSize",
                    .file = File::OneByteShort,
                    .box = windowBox("Not a valid motor controller firmware file.", true),
                    .linesAtMessagePasses = kDetectionPass},
        OutcomeCase{.name = "WrongDevice",
                    .file = File::ForAnotherDevice,
                    .box = windowBox("The firmware file is not for this adapter.", true),
                    .linesAtMessagePasses = kDetectionPass},
        // Red under the box when the line tells how far the transfer came.
        OutcomeCase{.name = "TransferFailedAfterProgress",
                    .adapter = noReplyAtBlock(3),
                    .box = BoxSeen{kFailed, "Error", "50% of MCU 1", tk::clRed, true},
                    .linesAtMessagePasses = {"", "25% of MCU 1", "50% of MCU 1"}},
        OutcomeCase{.name = "TransferFailedBeforeProgress",
                    .adapter = noSelectReply(),
                    .box = windowBox(kFailed, true),
                    .linesAtMessagePasses = kDetectionPass},
        OutcomeCase{.name = "Completed",
                    .linesAtMessagePasses = {"", "25% of MCU 1", "50% of MCU 1", "75% of MCU 1", "100% of MCU 1"},
                    .lineAfter = kComplete,
                    .colourAfter = tk::clLime},
        OutcomeCase{.name = "ErrorBeforeTheInputsAreDisabled",
                    .adapter = firmwareVersion("1000Z1"),
                    .box = defaultHandlerBox("'Z1' is not a valid hexadecimal device type in the adapter's "
                                             "firmware reply."),
                    .linesAtMessagePasses = kDetectionPass},
        OutcomeCase{.name = "ErrorAfterTheInputsWereDisabled",
                    .adapter = bootloader(),
                    .raiseOnRead = 4,  // the select reply's
                    .box = defaultHandlerBox("Socket Error # " + std::to_string(net::kConnectionRefused) +
                                             "\r\nConnection refused."),
                    .linesAtMessagePasses = kDetectionPass}),
    [](const auto& info) { return info.param.name; });

}  // namespace
