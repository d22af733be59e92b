// zenvar-flash's commands run in-process over the scripted link: how every way a run
// can end shows as its message, its JSON and its exit status, and what the JSON tells
// of the controller in either state and either bus mode.

#include "FlashRun.h"
#include "net/SocketError.h"
#include "record/TracingLink.h"
#include "support/ScriptedLink.h"
#include "support/TestSupport.h"
#include "update/ImageFile.h"
#include "update/Messages.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <sstream>
#include <string>

namespace {

using station::Operation;
using json = nlohmann::ordered_json;

// A run as the command line asks for it: the request and how to show it.
struct Options {
    flash::RunRequest run;
    flash::OutputChoice output;
};

// Runs flash::runCommand in-process and compares its exit status, its two text streams and its
// parsed JSON with what each way of ending should give. The path is the same throughout: a test
// fills FlashOptions, prepares a ScriptedLink, hands both to run() and reads the RunResult. The
// link's simulated adapter has to be arranged before run(), either through adapterWith or by
// giving SimOptions to the link's constructor. Update tests take their image from the fixture,
// which writes it into a temporary folder. Each run has a link of its own, so a fault arranged for
// one does not reach the next.
struct RunResult {
    int status = -1;
    std::string out;       // standard output
    std::string messages;  // standard error
    json result;           // standard output with --json, parsed
};

// Runs options against the adapter over a scripted link. stopAt: the request to stop
// comes at the session's ask with this number (from 1), 0 never.
RunResult run(const Options& options, ScriptedLink& link, int stopAt = 0)
{
    RunResult result;
    std::ostringstream out, messages;
    int asks = 0;
    flash::RunControls controls{link.pause(), {[] {}, [&] { return ++asks == stopAt; }}};
    result.status = flash::runCommand(options.run, link, {out, messages, options.output}, {}, controls);
    result.out = out.str();
    result.messages = messages.str();
    if (options.output.json)
        result.result = json::parse(result.out);  // raises on anything that is not one JSON text
    return result;
}

// Arranges an adapter that differs from the usual one as change says.
std::function<void(ScriptedLink&)> adapterWith(std::function<void(sim::SimOptions&)> change)
{
    // The returned function keeps its own copy of change and does nothing until it is called with
    // a link. It starts from the options the adapter already has, because setOptions takes a whole
    // set: what change does not touch keeps its usual value.
    return [change](ScriptedLink& link) {
        sim::SimOptions options = link.adapter.options();
        change(options);
        link.adapter.setOptions(options);
    };
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and with
// the image count at 0.
class FlashRun : public ::testing::Test {
public:
    // The defaults make a full image for device type 254. A lower lastData leaves the rest blank
    // and so shortens the transfer: the tests below expect two blocks for 4095 and one for 3068.
    std::string image(std::int32_t lastData = 65535, std::uint8_t deviceType = 254, std::size_t size = 65536)
    {
        auto bytes = makeImage(lastData, deviceType);
        // Cuts the image to its first size bytes, or pads it with 0xFF, the value of blank flash,
        // if size is larger. A size of 1000 gives the file of the wrong size.
        bytes.resize(size, 0xFF);
        // The count goes into the name, so a test that asks for several images gets IMAGE1.ZNVF,
        // IMAGE2.ZNVF and so on, and none overwrites another.
        const auto path = folder.file("IMAGE" + std::to_string(++images_) + ".ZNVF");
        writeFile(path, bytes);
        return path.string();
    }

    TempDir folder;

private:
    int images_ = 0;
};

TEST_F(FlashRun, EveryOutcomeHasItsMessageJsonAndExitStatus)
{
    const std::string interruptedBefore = "Interrupted before the transfer began; nothing was sent to the controller.";
    // The system's words for a refused connection, on two lines as a terminal shows them, or on one.
    std::string refused = net::SocketError::fromCode(net::kConnectionRefused).what();
    const std::string refusedOnOneLine = record::oneLine(refused);
    refused.erase(refused.find('\r'), 1);
    struct Case {
        const char* name;
        Operation operation;
        std::function<std::string(FlashRun&)> imagePath;  // update only
        std::function<void(ScriptedLink&)> arrange;
        int stopAt;
        int status;
        const char* outcome;
        std::string message;  // in the JSON, and on standard error when the run fails
        std::string printed;  // the start of standard output without --json
        std::string detail{};  // after the message, in the JSON's detail; {image} stands for the image's path
    };
    const std::string refusedCause =
        "The machine at 127.0.0.1 refused UDP port 11880: something answers there, but not an adapter.";
    const auto fine = [](ScriptedLink&) {};
    const auto anImage = [](FlashRun& t) { return t.image(); };
    const Case cases[] = {
        {"completed", Operation::Update, anImage, fine, 0, 0, "completed", zenvar::kUpdateComplete,
         std::string(zenvar::kUpdateComplete) + "\n"},
        {"file cannot be opened", Operation::Update, [](FlashRun& t) { return t.folder.file("NONE.ZNVF").string(); },
         fine, 0, 3, "file-open-error", zenvar::kFileOpenError, "", "{image}: {reason}."},
        {"wrong size", Operation::Update, [](FlashRun& t) { return t.image(65535, 254, 1000); }, fine, 0, 3,
         "wrong-file-size", zenvar::kNotAFirmwareFile, "",
         "{image}: it holds 1000 bytes; an image for this device holds 65536."},
        {"for another device", Operation::Update, [](FlashRun& t) { return t.image(65535, 253); }, fine, 0, 3,
         "file-for-another-device", zenvar::kFileForAnotherAdapter, "",
         "{image}: it is for device type 253 (the byte at offset 3068); the controller is type 254."},
        {"no adapter", Operation::Update, anImage, adapterWith([](sim::SimOptions& o) { o.silent = true; }), 0,
         4, "no-adapter", zenvar::kCannotConnect, ""},
        {"unsupported device", Operation::Update, anImage,
         adapterWith([](sim::SimOptions& o) { o.deviceType = 200; }), 0, 5, "unsupported-device",
         zenvar::kDeviceNotSupported, ""},
        {"unreadable device type", Operation::Update, anImage,
         adapterWith([](sim::SimOptions& o) { o.version = "1000ZZ"; }), 0, 5, "unreadable-device-type",
         "'ZZ' is not a valid hexadecimal device type in the adapter's firmware reply.", ""},
        {"transfer failed", Operation::Update, anImage,
         adapterWith([](sim::SimOptions& o) { o.noReplyAtBlock = 2; }), 0, 6, "transfer-failed",
         zenvar::kUpdateFailed, ""},
        {"socket error", Operation::Update, anImage, [](ScriptedLink& l) { l.raiseOnRead = 1; }, 0, 1, "system-error",
         refused, "", refusedCause},
        {"interrupted before the transfer began", Operation::Update, anImage, fine, 1, 130, "interrupted",
         interruptedBefore, ""},
        {"interrupted during the transfer", Operation::Update, anImage, fine, 3, 130, "interrupted",
         zenvar::kUpdateInterrupted, ""},
        {"version", Operation::Version, nullptr, fine, 0, 0, "version", "10.00.FE", "10.00.FE\n"},
        {"version of the boot loader", Operation::Version, nullptr,
         adapterWith([](sim::SimOptions& o) { o.bootloaderState = true; }), 0, 0, "version",
         zenvar::kReadyForUpdating, std::string(zenvar::kReadyForUpdating) + "\n"},
        {"version, no adapter", Operation::Version, nullptr,
         adapterWith([](sim::SimOptions& o) { o.silent = true; }), 0, 4, "no-adapter", zenvar::kCannotConnect,
         ""},
        {"version, socket error", Operation::Version, nullptr, [](ScriptedLink& l) { l.raiseOnRead = 1; }, 0, 1,
         "system-error", refused, "", refusedCause},
        {"detect found", Operation::Detect, nullptr, fine, 0, 0, "found", "", "Adapter found: 127.0.0.1:11880 answered."},
        {"detect, nothing answers", Operation::Detect, nullptr,
         adapterWith([](sim::SimOptions& o) { o.silent = true; }), 0, 4, "no-adapter", "",
         std::string(zenvar::kCannotConnect) + "\nTried 127.0.0.1, UDP port 11880.\n"},
        // The report on standard output tells the error and its meaning; the JSON does too.
        {"detect, socket error", Operation::Detect, nullptr, [](ScriptedLink& l) { l.raiseOnRead = 1; }, 0, 1,
         "system-error", refused, std::string(zenvar::kCannotConnect) + "\nTried 127.0.0.1, UDP port 11880.\n"
                             "The system reported: " + refusedOnOneLine + "\n", refusedCause},
    };
    const char* operations[] = {"version", "update", "detect"};
    for (const Case& c : cases) {
        for (const bool asJson : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (asJson ? ", --json" : ""));
            Options options;
            options.run.operation = c.operation;
            options.run.host = "127.0.0.1";
            options.output.json = asJson;
            options.output.quiet = true;
            if (c.imagePath)
                options.run.imagePath = c.imagePath(*this);
            ScriptedLink link;
            c.arrange(link);

            const RunResult result = run(options, link, c.stopAt);

            std::string detail = c.detail;
            if (const auto at = detail.find("{image}"); at != std::string::npos)
                detail.replace(at, 7, options.run.imagePath);
            if (const auto at = detail.find("{reason}"); at != std::string::npos) {
                // The system's own words, which differ between systems.
                zenvar::ImageFile missing;
                ASSERT_FALSE(missing.open(options.run.imagePath));
                ASSERT_FALSE(missing.openFailure().empty());
                detail.replace(at, 8, missing.openFailure());
            }
            EXPECT_EQ(result.status, c.status);
            // Standard error tells the failure, but for detect's report, which says it itself.
            const bool failed = c.status != 0 && !c.message.empty() && (c.operation != Operation::Detect || asJson);
            EXPECT_EQ(result.messages, failed ? c.message + "\n" + (detail.empty() ? "" : detail + "\n") : "");
            if (asJson) {
                EXPECT_EQ(result.result["operation"], operations[int(c.operation)]);
                EXPECT_EQ(result.result["outcome"], c.outcome);
                EXPECT_EQ(result.result["exitStatus"], c.status);
                EXPECT_EQ(result.result["message"], c.message);
                EXPECT_EQ(result.result["host"], "127.0.0.1");
                EXPECT_EQ(result.result.value("detail", ""), detail);
                // A socket error's number, for a script to tell one from another.
                EXPECT_EQ(result.result.value("errorCode", 0), c.outcome == std::string("system-error") ? net::kConnectionRefused : 0);
                EXPECT_TRUE(result.result["record"].is_null());
            } else {
                if (c.printed.empty()) {
                    EXPECT_EQ(result.out, "");
                } else {
                    EXPECT_EQ(result.out.rfind(c.printed, 0), 0u) << result.out;
                }
            }
        }
    }
}

// Until the device is accepted Ctrl+C ends the program at once, nothing having been
// changed; from then on it is deferred, so that the transfer can abort cleanly.
TEST_F(FlashRun, CtrlCIsDeferredOnceTheDeviceIsAcceptedAndNotBefore)
{
    const struct {
        const char* name;
        Operation operation;
        std::function<void(ScriptedLink&)> arrange;
        int deferrals;
    } cases[] = {
        {"a completed update", Operation::Update, [](ScriptedLink&) {}, 1},
        {"an unsupported device", Operation::Update, adapterWith([](sim::SimOptions& o) { o.deviceType = 200; }), 0},
        {"no adapter", Operation::Update, adapterWith([](sim::SimOptions& o) { o.silent = true; }), 0},
        {"the version", Operation::Version, [](ScriptedLink&) {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.run.operation = c.operation;
        options.run.host = "127.0.0.1";
        options.output.quiet = true;
        if (c.operation == Operation::Update)
            options.run.imagePath = image();
        ScriptedLink link;
        c.arrange(link);
        int deferrals = 0;
        std::ostringstream out, messages;
        const flash::RunControls controls{link.pause(), {[&] { ++deferrals; }, [] { return false; }}};
        flash::runCommand(options.run, link, {out, messages, options.output}, {}, controls);
        EXPECT_EQ(deferrals, c.deferrals);
    }
}

// Every member of the JSON, in its order, for each command in either state of the
// controller and either bus mode.
TEST_F(FlashRun, JsonTellsTheStateBusModeTypeAndVersionAsFound)
{
    for (const bool bootloader : {false, true}) {
        for (const bool simpleBus : {false, true}) {
            for (const Operation command : {Operation::Version, Operation::Update, Operation::Detect}) {
                SCOPED_TRACE(std::string(bootloader ? "boot loader" : "firmware") +
                             (simpleBus ? ", simple bus" : ", plain") + ", command " + std::to_string(int(command)));
                Options options;
                options.run.operation = command;
                options.run.host = "127.0.0.1";
                options.output.json = true;
                options.output.quiet = true;
                if (command == Operation::Update)
                    options.run.imagePath = image(4095);  // two blocks
                sim::SimOptions adapter;
                adapter.bootloaderState = bootloader;
                adapter.version = "1234";
                adapter.simpleBusMode = simpleBus;
                ScriptedLink link(adapter);

                const json result = run(options, link).result;

                std::vector<std::string> members;
                for (const auto& member : result.items())
                    members.push_back(member.key());
                std::vector<std::string> expected = {"operation", "outcome",       "exitStatus", "message", "host",
                                                     "hardwareAddress", "state", "simpleBusMode", "deviceType"};
                if (command == Operation::Update)
                    expected.insert(expected.end(), {"blocksSent", "blocks"});
                else
                    expected.push_back("version");
                expected.insert(expected.end(), {"durationMs", "record"});
                EXPECT_EQ(members, expected);
                EXPECT_EQ(result["state"], bootloader ? "bootloader" : "firmware");
                EXPECT_TRUE(result["hardwareAddress"].is_null()) << "loopback has no neighbour entry";
                EXPECT_EQ(result["simpleBusMode"], simpleBus);
                EXPECT_EQ(result["deviceType"], 254);
                if (command == Operation::Update) {
                    EXPECT_EQ(result["outcome"], "completed");
                    EXPECT_EQ(result["blocksSent"], 2);
                    EXPECT_EQ(result["blocks"], 2);
                } else {
                    EXPECT_EQ(result["version"], bootloader ? zenvar::kReadyForUpdating : "12.34.FE");
                }
                EXPECT_TRUE(result["durationMs"].is_number_integer());
            }
        }
    }
}

TEST_F(FlashRun, JsonOfAnUpdateThatFoundNothingHasNoStateAndNoBlocks)
{
    Options options;
    options.run.operation = Operation::Update;
    options.run.host = "127.0.0.1";
    options.output.json = true;
    options.output.quiet = true;
    options.run.imagePath = image();
    ScriptedLink link;
    adapterWith([](sim::SimOptions& o) { o.silent = true; })(link);
    const json result = run(options, link).result;
    EXPECT_TRUE(result["state"].is_null());
    EXPECT_FALSE(result.contains("simpleBusMode"));
    EXPECT_FALSE(result.contains("deviceType"));
    EXPECT_EQ(result["blocksSent"], 0);
    EXPECT_EQ(result["blocks"], 0);
}

// An image blank after the region start is one block, and the count says so.
TEST_F(FlashRun, AnImageBlankFromTheRegionStartIsOneBlock)
{
    Options options;
    options.run.operation = Operation::Update;
    options.run.host = "127.0.0.1";
    options.output.json = true;
    options.run.imagePath = image(3068);
    ScriptedLink link;
    const RunResult result = run(options, link);
    EXPECT_EQ(result.result["outcome"], "completed");
    EXPECT_EQ(result.result["blocksSent"], 1);
    EXPECT_EQ(result.result["blocks"], 1);
    EXPECT_NE(result.messages.find("100% of MCU 1 (block 1 of 1)"), std::string::npos) << result.messages;
}

// The version bytes are Latin-1; the JSON (and the terminal) get them as UTF-8.
TEST_F(FlashRun, VersionBytesBeyondAsciiBecomeValidUtf8)
{
    for (const bool asJson : {false, true}) {
        Options options;
        options.run.operation = Operation::Version;
        options.run.host = "127.0.0.1";
        options.output.json = asJson;
        ScriptedLink link;
        adapterWith([](sim::SimOptions& o) { o.version = "\xE9\xFF" "00FE"; })(link);
        const RunResult result = run(options, link);
        ASSERT_EQ(result.status, 0);
        if (asJson)
            EXPECT_EQ(result.result["version"], "\xC3\xA9\xC3\xBF.00.FE");  // parse() refuses invalid UTF-8
        else
            EXPECT_EQ(result.out, "\xC3\xA9\xC3\xBF.00.FE\n");
    }
}

}  // namespace
