// Whole operations against an adapter whose every answer comes from the input:
// a click on "Update" or "Firmware Version" runs the real detection, the device
// checks and the block transfer, with their payload checks and decoders, over
// real loopback sockets.
//
// Input: one flag byte, then the scripted replies, each as a 16-bit little-endian
// length (taken modulo 4,097) and that many bytes; a short last reply takes what
// is left. The replies answer the commands in the order they arrive, whatever
// they are; "Q" is never answered, since nobody reads its answer.
//   bit 0  0: press "Update", 1: press "Firmware Version"
//   bit 1  once the script is used up: 0 an empty datagram, which reads as no
//          reply at all; 1 the answers of a working adapter
//   bit 2  the working adapter's controller sits in its boot loader
//   bit 3  the working adapter echoes every command
//
// The operations pause for 100 ms and 500 ms to let a real adapter settle. This
// binary is linked with --wrap=nanosleep so that those pauses return at once.
// Replies never go missing for real (an empty datagram stands in), so no read
// waits for its time-out either.

#include "FuzzCheck.h"

#include "support/TestSupport.h"
#include "update/Commands.h"

#include "net/SocketError.h"
#include "net/UdpSocket.h"
#include "sim/BlockCodec.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

extern "C" int __wrap_nanosleep(const timespec*, timespec*)
{
    return 0;
}

namespace {

constexpr int kLastData = 8191;  // ten blocks from the region start
const std::string kComplete = "Update Complete. Turn off power.";
const std::string kFailed = "Firmware update failed. Cycle power to adapter and try again!";
const std::string kCannotConnect = "Can not connect to a Zenvar WiFi adapter.";
const std::string kUnsupported = "The device is not supported by this version of firmware loader.";
const std::string kBootNotice = "Version information is not available, but MC is ready for updating.";

struct Behaviour {
    bool answerWhenScriptEnds = false;
    bool bootloader = false;
    bool echoes = false;
};

// Answers each command with the next scripted reply, records what it received,
// and lets the fuzzer's thread wait until everything sent so far was handled.
class ScriptedAdapter {
public:
    ScriptedAdapter()
    {
        thread_ = std::thread([this] { run(); });
    }

    std::uint16_t port() const { return endpoint_.port; }

    void start(std::deque<std::string> script, Behaviour behaviour)
    {
        std::lock_guard lock(mutex_);
        script_ = std::move(script);
        behaviour_ = behaviour;
        commands_.clear();
    }

    // Everything the link sent before this call has been handled when it returns.
    std::vector<std::string> commandsSoFar()
    {
        const std::uint64_t ticket = ++fencesSent_;
        fence_.sendTo(&ticket, sizeof ticket, endpoint_);
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return fencesSeen_ >= ticket; });
        return commands_;
    }

private:
    static std::string workingAnswer(const std::string& command, const Behaviour& b)
    {
        std::string payload;
        if (command == kEchoProbe)
            payload = b.echoes ? "" : "OK";
        else if (command == kBootloaderQuery)
            payload = b.bootloader ? std::string{'\xFE', '.'} : "?";
        else if (command == kFirmwareQuery)
            payload = b.bootloader ? "" : "V1000FE\r\n";
        else if (auto block = sim::decodeDataCommand(command))
            payload = sim::encodeChecksumReply(sim::checksumOf(*block));
        else
            payload = "OK\r\n";
        if (payload.empty() && !(command == kEchoProbe && b.echoes))
            return "";  // reads as no reply
        return b.echoes ? command + payload : payload;
    }

    void run()
    {
        std::vector<char> buffer(65536);
        for (;;) {
            net::Datagram got;
            try {
                got = socket_.receive(buffer.data(), buffer.size());
            } catch (const net::SocketError&) {
                continue;  // a lost datagram; the link's read then finds nothing
            }
            if (got.source == fence_.localEndpoint()) {
                std::lock_guard lock(mutex_);
                ++fencesSeen_;
                changed_.notify_all();
                continue;
            }
            const std::string command(buffer.data(), got.length);
            std::string reply;
            {
                std::lock_guard lock(mutex_);
                commands_.push_back(command);
                if (command == kAbortCommand)
                    continue;
                if (!script_.empty()) {
                    reply = std::move(script_.front());
                    script_.pop_front();
                } else if (behaviour_.answerWhenScriptEnds) {
                    reply = workingAnswer(command, behaviour_);
                }
            }
            try {
                socket_.sendTo(reply.data(), reply.size(), got.source);
            } catch (const net::SocketError&) {
                // The link may have closed meanwhile; its next command starts afresh.
            }
        }
    }

    net::UdpSocket socket_ = net::UdpSocket::bound({net::kLoopbackAddress, 0});
    net::Endpoint endpoint_ = socket_.localEndpoint();
    net::UdpSocket fence_ = net::UdpSocket::bound({net::kLoopbackAddress, 0});
    std::uint64_t fencesSent_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> script_;
    Behaviour behaviour_;
    std::vector<std::string> commands_;
    std::uint64_t fencesSeen_ = 0;

    std::thread thread_;  // runs until the process ends
};

struct Rig {
    TempDir folder;
    std::vector<std::uint8_t> image = makeImage(kLastData);
    std::vector<std::uint8_t> region;
    ScriptedAdapter adapter;

    Rig()
    {
        writeFile(folder.file("image.ZNVF"), image);
        region.assign(image.begin() + 3072, image.begin() + kLastData + 1);
        AdapterPort.Port = adapter.port();
    }
};

Rig& rig()
{
    static Rig* instance = new Rig;  // the adapter's thread runs as long as the process
    return *instance;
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

void checkUpdate(const Rig& r, const std::vector<std::string>& sent, const std::vector<std::string>& boxes,
                 const TfUpdate& form)
{
    // The transfer, if it started, follows detection: update mode, select, blocks,
    // then the end command or the abort command, and nothing after the abort.
    const auto transfer = std::find(sent.begin(), sent.end(), std::string(kUpdateModeCommand));
    std::vector<std::uint8_t> assembled;
    if (transfer != sent.end()) {
        FUZZ_CHECK(sent.end() - transfer >= 2 && *(transfer + 1) == "P1.");
        auto command = transfer + 2;
        for (; command != sent.end() && isBlock(*command); ++command) {
            const auto block = sim::decodeDataCommand(*command);
            FUZZ_CHECK(block.has_value());
            assembled.insert(assembled.end(), block->begin(), block->end());
        }
        if (command != sent.end()) {
            FUZZ_CHECK(*command == kEndCommand || (*command == kAbortCommand && command != transfer + 2));
            FUZZ_CHECK(command + 1 == sent.end());
        }
        FUZZ_CHECK(assembled.size() <= r.region.size());
        FUZZ_CHECK(std::equal(assembled.begin(), assembled.end(), r.region.begin()));
    }

    const bool complete = form.lbPrompt.text() == kComplete;
    FUZZ_CHECK(complete == (form.lbPrompt.color() == tk::clLime));
    if (complete) {
        FUZZ_CHECK(boxes.empty());
        FUZZ_CHECK(assembled == r.region);
        FUZZ_CHECK(sent.back() == kEndCommand);
    } else {
        FUZZ_CHECK(boxes.size() == 1);
        const std::string& box = boxes[0];
        const bool conversion = box.find("is not a valid hexadecimal device type") != std::string::npos;
        FUZZ_CHECK(box == kFailed || box == kCannotConnect || box == kUnsupported || conversion);
        FUZZ_CHECK((box == kFailed) == (transfer != sent.end()));
        if (box == kFailed || box == kCannotConnect || box == kUnsupported)
            FUZZ_CHECK(form.lbPrompt.text().empty() && form.lbPrompt.color() == tk::clBtnFace);
    }
}

void checkVersion(const std::vector<std::string>& sent, const std::vector<std::string>& boxes, const TfUpdate& form)
{
    FUZZ_CHECK(std::find(sent.begin(), sent.end(), std::string(kUpdateModeCommand)) == sent.end());
    FUZZ_CHECK(form.lbPrompt.color() == tk::clBtnFace);
    const std::string& text = form.lbPrompt.text();
    if (boxes.empty())
        FUZZ_CHECK(text == kBootNotice || text.size() >= 8);
    else
        FUZZ_CHECK(boxes == std::vector<std::string>{kCannotConnect} && text.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Rig& r = rig();
    HeadlessWindow window;
    TfUpdate& form = *window.form;
    form.eIPAddress.setText("127.0.0.1");
    form.ePGMFileName.setText(r.folder.file("image.ZNVF").string());

    const bool version = data[0] & 1;
    r.adapter.start(scriptFrom(data + 1, size - 1),
                    Behaviour{bool(data[0] & 2), bool(data[0] & 4), bool(data[0] & 8)});

    std::vector<std::string> boxes;
    window.platform.onErrorBox = [&](const tk::HeadlessPlatform::ShownBox& box) {
        boxes.push_back(box.text);
        if (box.text == kFailed) {
            // Red only while a progress text or "Checksum error." is showing; the
            // inputs stay disabled until the box is gone.
            FUZZ_CHECK((form.lbPrompt.color() == tk::clRed) == !form.lbPrompt.text().empty());
            FUZZ_CHECK(!form.btVersion.enabled() && !form.btPGMLoad.enabled());
        }
    };
    (version ? form.btVersion : form.btPGMLoad).click();

    const std::vector<std::string> sent = r.adapter.commandsSoFar();
    FUZZ_CHECK(!AdapterPort.Enabled);
    FUZZ_CHECK(AdapterPort.Timeout == 1000);
    FUZZ_CHECK(form.btPGMLoad.enabled() && form.btVersion.enabled() && form.btSelectPGMFile.enabled() &&
               form.ePGMFileName.enabled());
    FUZZ_CHECK(sent.size() >= 2 && sent[0] == kEchoProbe && sent[1] == kBootloaderQuery);

    if (version)
        checkVersion(sent, boxes, form);
    else
        checkUpdate(r, sent, boxes, form);
    return 0;
}
