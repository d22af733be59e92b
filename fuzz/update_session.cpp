// Whole operations against an adapter whose every answer comes from the input:
// a click on "Update" or "Firmware Version" runs the real detection, the device
// checks and the block transfer, with their payload checks and decoders, over the
// scripted link in virtual time.
//
// Input: one flag byte, then the scripted replies, each as a 16-bit little-endian
// length (taken modulo 4,097) and that many bytes; a short last reply takes what
// is left. The replies answer the commands in the order they are written, whatever
// they are; an empty one is no reply at all.
//   bit 0  0: press "Update", 1: press "Firmware Version"
//   bit 1  once the script is used up: 0 no reply to anything; 1 the answers of a
//          working adapter
//   bit 2  the working adapter's controller sits in its boot loader
//   bit 3  the working adapter echoes every command
//   bits 4-7  the link's write with this number (from 1) raises "Connection
//             refused", as a send does once the adapter's host has refused an
//             earlier datagram; 0: none does

#include "FuzzCheck.h"

#include "support/TestSupport.h"
#include "update/Commands.h"
#include "update/Messages.h"
#include "update/VersionText.h"

#include "net/SocketError.h"
#include "sim/AdapterSideCodec.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace {

using namespace zenvar;

constexpr int kLastData = 8191;  // ten blocks from the region start
const std::string kWorkingVersion = "10.00.FE";  // what the simulated firmware reports
const std::string kLinkError = net::SocketError::fromCode(net::kConnectionRefused).what();

void checkWhileBoxIsUp(const ScriptedWindow& bench, const tk::HeadlessPlatform::ShownBox& box)
{
    const TfUpdate& form = *bench.window.form;
    FUZZ_CHECK(!bench.link.isOpen());
    if (box.text == kUpdateFailed) {
        // Red only while a progress text or "Checksum error." is showing; the
        // inputs stay disabled until the box is gone.
        FUZZ_CHECK((form.lbPrompt.color() == tk::clRed) == !form.lbPrompt.text().empty());
        FUZZ_CHECK(!form.btVersion.enabled() && !form.btPGMLoad.enabled());
    }
}

struct Rig {
    TempDir folder;
    std::string path = folder.file("image.ZNVF").string();
    std::vector<std::uint8_t> image = makeImage(kLastData);
    std::vector<std::uint8_t> region{image.begin() + 3072, image.begin() + kLastData + 1};
    ScriptedWindow bench;

    Rig()
    {
        writeFile(path, image);
        bench.window.form->ePGMFileName.setText(path);
        bench.window.platform.onErrorBox = [this](const tk::HeadlessPlatform::ShownBox& box) {
            checkWhileBoxIsUp(bench, box);
        };
    }
};

Rig& rig()
{
    static Rig instance;
    return instance;
}

sim::SimOptions adapterOptions(std::uint8_t flags)
{
    sim::SimOptions options;
    options.silent = !(flags & 2);
    options.bootloaderState = flags & 4;
    options.simpleBusMode = flags & 8;
    return options;
}

std::deque<std::string> scriptFrom(const std::uint8_t* data, std::size_t size)
{
    std::deque<std::string> script;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::size_t length = std::size_t(data[at] | data[at + 1] << 8) % 4097;
        at += 2;
        const std::size_t taken = std::min(length, size - at);
        script.emplace_back(reinterpret_cast<const char*>(data + at), taken);
        at += taken;
    }
    return script;
}

bool isBlock(const std::string& command)
{
    return command.size() == 1024;
}

bool wasSent(const std::vector<std::string>& sent, const std::string& command)
{
    return std::find(sent.begin(), sent.end(), command) != sent.end();
}

void checkUpdate(const std::vector<std::string>& sent, const std::vector<std::string>& boxes, const TfUpdate& form)
{
    // The transfer, if it started, follows detection: update mode, select, blocks,
    // then the end command or, after a bad reply, the abort command; nothing follows
    // either. Only a select without reply ends it before the first block, and then
    // without a word more; an error of the link cuts it short where it happens.
    const bool linkFailed = boxes == std::vector<std::string>{kLinkError};
    const auto transfer = std::find(sent.begin(), sent.end(), std::string(kUpdateModeCommand));
    std::vector<std::uint8_t> assembled;
    if (transfer != sent.end()) {
        auto command = transfer + 1;
        if (command == sent.end()) {
            FUZZ_CHECK(linkFailed);
        } else {
            FUZZ_CHECK(*command == selectControllerCommand(1));
            ++command;
        }
        for (; command != sent.end() && isBlock(*command); ++command) {
            const auto block = sim::decodeDataCommand(*command);
            FUZZ_CHECK(block.has_value());
            assembled.insert(assembled.end(), block->begin(), block->end());
        }
        if (command == sent.end()) {
            FUZZ_CHECK(assembled.empty() || linkFailed);
        } else {
            FUZZ_CHECK(!assembled.empty() && (*command == kEndCommand || *command == kAbortCommand));
            FUZZ_CHECK(command + 1 == sent.end());
        }
        const std::vector<std::uint8_t>& region = rig().region;
        FUZZ_CHECK(assembled.size() <= region.size());
        FUZZ_CHECK(std::equal(assembled.begin(), assembled.end(), region.begin()));
    }

    const bool complete = form.lbPrompt.text() == kUpdateComplete;
    FUZZ_CHECK(complete == (form.lbPrompt.color() == tk::clLime));
    if (complete) {
        FUZZ_CHECK(boxes.empty());
        FUZZ_CHECK(assembled == rig().region);
        FUZZ_CHECK(sent.back() == kEndCommand);
    } else {
        FUZZ_CHECK(boxes.size() == 1);
        const std::string& box = boxes[0];
        const bool conversion = box.find("is not a valid hexadecimal device type") != std::string::npos;
        FUZZ_CHECK(box == kUpdateFailed || box == kCannotConnect || box == kDeviceNotSupported || conversion ||
                   linkFailed);
        FUZZ_CHECK(form.lbPrompt.color() == tk::clBtnFace);
        // After an error of the link the line keeps what it showed when the error came.
        if (!linkFailed) {
            FUZZ_CHECK((box == kUpdateFailed) == (transfer != sent.end()));
            FUZZ_CHECK(form.lbPrompt.text().empty());
        }
    }
}

void checkVersion(const ScriptedLink& link, const std::vector<std::string>& boxes, const TfUpdate& form)
{
    FUZZ_CHECK(!wasSent(link.written, kUpdateModeCommand));
    FUZZ_CHECK(form.lbPrompt.color() == tk::clBtnFace);
    const std::string& text = form.lbPrompt.text();
    if (!boxes.empty()) {
        // An error of the link ends detection before it can clear the line.
        FUZZ_CHECK((boxes == std::vector<std::string>{kCannotConnect} && text.empty()) ||
                   (boxes == std::vector<std::string>{kLinkError} && text == kTryingToConnect));
    } else if (wasSent(link.written, kFirmwareQuery)) {
        // The firmware answered last, its nine payload bytes at the end of the datagram
        // whether an echo came before them or not.
        const auto answer = link.LastDatagram();
        FUZZ_CHECK(answer.size() >= std::size_t(kFirmwarePayloadLength));
        const auto payload = answer.subspan(answer.size() - kFirmwarePayloadLength);
        FUZZ_CHECK(text == versionText(reinterpret_cast<const char*>(payload.data())));
    } else {
        FUZZ_CHECK(text == kReadyForUpdating);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    ScriptedWindow& bench = rig().bench;
    ScriptedLink& link = bench.link;
    TfUpdate& form = *bench.window.form;
    startRun(link);
    bench.window.platform.boxes.clear();
    // As a completed update leaves the window; either operation must clear it.
    form.lbPrompt.setText(kUpdateComplete);
    form.lbPrompt.setColor(tk::clLime);
    link.adapter.setOptions(adapterOptions(data[0]));
    link.scriptedReplies = scriptFrom(data + 1, size - 1);
    const int raiseAtWrite = data[0] >> 4;
    link.afterWrite = [raiseAtWrite, writes = 0](const std::string&) mutable {
        if (++writes == raiseAtWrite)
            throw net::SocketError::fromCode(net::kConnectionRefused);
    };
    const bool adapterAlone = (data[0] & 2) && link.scriptedReplies.empty() && raiseAtWrite == 0;

    const bool version = data[0] & 1;
    (version ? form.btVersion : form.btPGMLoad).click();

    const std::vector<std::string>& sent = link.written;
    const std::vector<std::string> boxes = bench.window.boxTexts();
    FUZZ_CHECK(!link.isOpen());
    FUZZ_CHECK(link.timeout() == 1000);
    FUZZ_CHECK(form.btPGMLoad.enabled() && form.btVersion.enabled() && form.btSelectPGMFile.enabled() &&
               form.ePGMFileName.enabled());
    FUZZ_CHECK(!sent.empty() && sent[0] == kEchoProbe && (sent.size() == 1 || sent[1] == kBootloaderQuery));
    // The write that raised was the last; the error is what the user is told.
    FUZZ_CHECK((boxes == std::vector<std::string>{kLinkError}) == (sent.size() == std::size_t(raiseAtWrite)));

    if (version)
        checkVersion(link, boxes, form);
    else
        checkUpdate(sent, boxes, form);
    // A working adapter, in either state and bus mode, over a link without errors, is
    // found and does the job.
    if (adapterAlone) {
        const bool bootloader = data[0] & 4;
        FUZZ_CHECK(form.lbPrompt.text() ==
                   (!version ? kUpdateComplete : bootloader ? kReadyForUpdating : kWorkingVersion));
    }
    return 0;
}
