/*
 * Presses Update on a form that talks to a simulated adapter, then compares the window, the
 * commands sent and the bytes the adapter assembled with what each case expects.
 * UpdateBench::press hooks the platform's callbacks, clicks the button and gathers the results in
 * an UpdateRun. Expected command lists are joined from detection() and transfer(), so they show
 * how far an update got before it ended. An image has 65536 bytes; the region from 3072 on goes
 * out in blocks of 512 bytes, each sent as 1024 characters.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

const std::string kFailed = "Firmware update failed. Cycle power to adapter and try again!";
const std::string kComplete = "Update Complete. Turn off power.";
// Differs from the firmware query in detection() only by = in place of ?, so the two must be
// compared as whole strings.
const std::string kUpdateMode = "AT+MCUFIRMWARE=\r\n";

// The length alone tells data from the other commands, the longest of which has 17 characters
// here.
bool isDataCommand(const std::string& bytes)
{
    return bytes.size() == 1024;
}

// What one press of "Update" did, seen from the window and from the adapter.
struct UpdateRun {
    Texts boxes;
    // A text equal to the one before it is not stored again, so this lists changes rather than
    // passes.
    Texts progress;                // the status line at every pending-message pass
    std::vector<tk::TColor> boxColours;  // the status line's colour while each box was up
    Texts boxPrompts;              // and its text
    // Tells boxes shown in the middle of the work from those shown while the inputs are usable.
    std::vector<bool> busyAtBox;   // whether the inputs were disabled while each box was up
    std::string prompt;
    tk::TColor colour = tk::clBtnFace;
    Texts commands;                // data commands shown as "<data>"
    std::vector<std::uint8_t> assembled;
    bool linkOpen = false;
    // The link's time-out after the press; the tests expect 1000 after success and failure alike.
    std::uint32_t timeout = 0;
    bool controlsEnabled = false;
};

class UpdateBench : public AdapterBench {
public:
    explicit UpdateBench(sim::SimOptions options = {}) : AdapterBench(std::move(options)) {}

    std::filesystem::path writeImage(const std::vector<std::uint8_t>& image, const std::string& name = "image.ZNVF")
    {
        const auto path = folder.file(name);
        writeFile(path, image);
        return path;
    }

    // Runs one whole update: the callbacks record what is visible only while the click is being
    // handled, and the rest is read from the form, the adapter and the link after click() returns.
    // The adapter's command list is not cleared first, so the tests use a new bench for each
    // press.
    UpdateRun press(const std::filesystem::path& path)
    {
        TfUpdate& f = *form;
        f.ePGMFileName.setText(path.string());
        UpdateRun run;
        platform.onProcessMessages = [&] {
            if (run.progress.empty() || run.progress.back() != f.lbPrompt.text())
                run.progress.push_back(f.lbPrompt.text());
        };
        platform.onErrorBox = [&](const tk::HeadlessPlatform::ShownBox& box) {
            run.boxes.push_back(box.text);
            run.boxColours.push_back(f.lbPrompt.color());
            run.boxPrompts.push_back(f.lbPrompt.text());
            run.busyAtBox.push_back(!f.btVersion.enabled());
        };
        f.btPGMLoad.click();
        // Both callbacks hold references to run and f, which end with this call, so they are
        // removed before it returns.
        platform.onProcessMessages = nullptr;
        platform.onErrorBox = nullptr;

        run.prompt = f.lbPrompt.text();
        run.colour = f.lbPrompt.color();
        // Data commands shrink to a marker, so a list checks their number and place; their content
        // is checked through assembled.
        for (const auto& bytes : adapter.commands())
            run.commands.push_back(isDataCommand(bytes) ? "<data>" : bytes);
        run.assembled = adapter.image();
        run.linkOpen = AdapterPort.Enabled;
        run.timeout = AdapterPort.Timeout;
        run.controlsEnabled = f.btVersion.enabled() && f.btSelectPGMFile.enabled() && f.ePGMFileName.enabled() &&
                              f.btPGMLoad.enabled();
        return run;
    }

    TempDir folder;
};

// An adapter in its boot loader is identified by the second query, so the firmware query is
// expected only in the other state.
Texts detection(bool bootloader)
{
    return bootloader ? Texts{".", "I1."} : Texts{".", "I1.", "AT+MCUFIRMWARE?\r\n"};
}

// The commands after detection: update mode, the selection, one entry per block, then the tail. A
// completed transfer ends with X, one broken off during the blocks with Q.
Texts transfer(int blocks, const Texts& tail = {"X"})
{
    Texts commands{kUpdateMode, "P1."};
    commands.insert(commands.end(), std::size_t(blocks), "<data>");
    commands.insert(commands.end(), tail.begin(), tail.end());
    return commands;
}

// Takes the first list by value, so it can be extended and returned while the caller's list stays
// as it was.
Texts operator+(Texts a, const Texts& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The bytes the adapter must have assembled: the file's region, padded with 0xFF.
std::vector<std::uint8_t> region(const std::vector<std::uint8_t>& image, std::int32_t end)
{
    // The upper limit keeps the copy inside the image. An end of 5120, for example, gives 5120 -
    // 3072 = 2048 bytes, which is four blocks.
    std::vector<std::uint8_t> bytes(image.begin() + 3072, image.begin() + std::min<std::int32_t>(end, 65536));
    bytes.resize(std::size_t(end - 3072), 0xFF);
    return bytes;
}

sim::SimOptions adapterIn(bool bootloader, bool simpleBus)
{
    sim::SimOptions o;
    o.bootloaderState = bootloader;
    o.simpleBusMode = simpleBus;
    return o;
}

// --- A full update in every state and bus mode. ---

TEST(Update, FullImageInEveryStateAndBusMode)
{
    for (bool bootloader : {false, true}) {
        for (bool simpleBus : {false, true}) {
            SCOPED_TRACE(testing::Message() << (bootloader ? "boot loader" : "firmware") << ", "
                                            << (simpleBus ? "simple bus" : "plain"));
            UpdateBench bench(adapterIn(bootloader, simpleBus));
            const auto image = makeImage(65535);
            const UpdateRun run = bench.press(bench.writeImage(image));

            // GoogleTest evaluates the streamed text only when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(run.boxes.empty()) << run.boxes.front();
            EXPECT_EQ(run.prompt, kComplete);
            EXPECT_EQ(run.colour, tk::clLime);
            // 122 blocks cover the whole region: (65536 - 3072) / 512.
            EXPECT_EQ(run.commands, detection(bootloader) + transfer(122));
            EXPECT_TRUE(run.assembled == region(image, 65536));
            ASSERT_GE(run.progress.size(), 3u);
            EXPECT_EQ(run.progress[1], "1% of MCU 1");  // [0] is detection's own pass
            EXPECT_EQ(run.progress.back(), "100% of MCU 1");
            EXPECT_FALSE(run.linkOpen);
            EXPECT_EQ(run.timeout, 1000u);
            EXPECT_TRUE(run.controlsEnabled);
            EXPECT_EQ(TransferMode, 6);
        }
    }
}

TEST(Update, RegionEndsDecideBlocksAndProgress)
{
    struct Case {
        std::int32_t lastData;
        std::int32_t end;
        Texts progress;  // the texts at the given block numbers, 1-based
        std::vector<int> at;
    };
    // The end is the last data byte's position rounded up to a multiple of 1024: 4095 gives 4096,
    // but 4096 gives 5120. Percentages are rounded with halves going to the even number: of 80
    // blocks, block 2 is 2.5% and shows 2%, block 6 is 7.5% and shows 8%.
    const Case cases[] = {
        {4095, 4096, {"50% of MCU 1", "100% of MCU 1"}, {1, 2}},
        {4096, 5120, {"25% of MCU 1", "100% of MCU 1"}, {1, 4}},
        {44031, 44032, {"2% of MCU 1", "8% of MCU 1", "100% of MCU 1"}, {2, 6, 80}},
        {3068, 3072, {"100% of MCU 1"}, {1}},  // all 0xFF from the region start: one block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastData);
        UpdateBench bench;
        const auto image = makeImage(c.lastData);
        const UpdateRun run = bench.press(bench.writeImage(image));

        // With an end of 3072 the division gives 0, yet one block is still sent, hence the lower
        // limit of 1.
        const int blocks = std::max(1, (c.end - 3072) / 512);
        EXPECT_EQ(run.prompt, kComplete);
        EXPECT_EQ(run.commands, detection(false) + transfer(blocks));
        EXPECT_TRUE(run.assembled == region(image, 3072 + 512 * blocks));
        // One text from detection plus one per block. This count holds because with at most 80
        // blocks each step is at least 1.25%, so no two neighbouring texts are equal and merged.
        ASSERT_EQ(run.progress.size(), std::size_t(blocks) + 1);
        // Detection's text has index 0, so the 1-based block number is the index of that block's
        // text.
        for (std::size_t i = 0; i < c.at.size(); ++i)
            EXPECT_EQ(run.progress[std::size_t(c.at[i])], c.progress[i]);
    }
}

TEST(Update, WorkedExampleGoesOutCharacterForCharacter)
{
    UpdateBench bench;
    std::vector<std::uint8_t> image(65536, 0xFF);
    // The device byte lies before the region: it is checked against the adapter but is not part of
    // the data sent.
    image[3068] = 254;
    std::fill(image.begin() + 3072, image.begin() + 3584, 0x00);
    image[3072] = 0xA7;
    image[3073] = 0x00;
    image[3074] = 0xFF;
    image[3075] = 0x10;
    const UpdateRun run = bench.press(bench.writeImage(image));

    EXPECT_EQ(run.prompt, kComplete);
    const auto sent = bench.adapter.commands();
    const auto first = std::find_if(sent.begin(), sent.end(), isDataCommand);
    ASSERT_NE(first, sent.end());
    EXPECT_EQ(*first, ":700??10" + std::string(1016, '0'));
    EXPECT_EQ(*(first + 1), std::string(1024, '?'));  // the padding block
}

// --- Faults of the transfer. ---

struct FaultCase {
    std::string name;
    sim::SimOptions options;
    Texts commandsAfterDetection;
    bool succeeds;
    // Read, like the colour below, only for cases that do not succeed.
    std::string promptAtBox;  // status line while the failure box is up
    tk::TColor colourAtBox;
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

class TransferFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(TransferFault, EndsAsTheAdapterAnswered)
{
    const FaultCase& c = GetParam();
    UpdateBench bench(c.options);
    const auto image = makeImage(8191);  // ten blocks
    const UpdateRun run = bench.press(bench.writeImage(image));

    EXPECT_EQ(run.commands, detection(false) + c.commandsAfterDetection);
    EXPECT_FALSE(run.linkOpen);
    EXPECT_EQ(run.timeout, 1000u);
    EXPECT_TRUE(run.controlsEnabled);
    const auto& assembled = run.assembled;
    const auto full = region(image, 8192);
    // A broken transfer leaves only the first part of the region, so the length is bounded first
    // and then just the assembled bytes are compared.
    ASSERT_LE(assembled.size(), full.size());
    EXPECT_TRUE(std::equal(assembled.begin(), assembled.end(), full.begin()));

    if (c.succeeds) {
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_EQ(run.prompt, kComplete);
        EXPECT_EQ(run.colour, tk::clLime);
        return;
    }
    ASSERT_EQ(run.boxes, Texts{kFailed});
    EXPECT_EQ(run.boxPrompts[0], c.promptAtBox);
    EXPECT_EQ(run.boxColours[0], c.colourAtBox);
    // The failure box appears while the inputs are still disabled; press() finds them enabled
    // again afterwards.
    EXPECT_TRUE(run.busyAtBox[0]);
    EXPECT_EQ(run.prompt, "");
    EXPECT_EQ(run.colour, tk::clBtnFace);
}

// A lambda without captures converts to this function pointer, so each case can name just the
// option it changes.
sim::SimOptions fault(void (*set)(sim::SimOptions&))
{
    sim::SimOptions o;
    set(o);
    return o;
}

Texts blocksThenAbort(int blocks)
{
    return transfer(blocks, {"Q"});
}

// Ten blocks make each worth 10%, and the status line keeps the last acknowledged one: silence at
// block 3 leaves 20%, a missing dot at block 10 leaves 90%. Missing replies to the update-mode or
// end command do not stop an update, but a missing reply to the selection does, before any data
// and without Q.
INSTANTIATE_TEST_SUITE_P(
    Replies, TransferFault,
    ::testing::Values(
        FaultCase{"SilenceAtBlockThree", fault([](auto& o) { o.noReplyAtBlock = 3; }), blocksThenAbort(3), false,
                  "20% of MCU 1", tk::clRed},
        FaultCase{"ChecksumMismatchAtFirstBlock", fault([](auto& o) { o.wrongChecksumAtBlock = 1; }),
                  blocksThenAbort(1), false, "Checksum error.", tk::clRed},
        FaultCase{"TenCharacterReplyAtFirstBlock", fault([](auto& o) { o.longReplyAtBlock = 1; }),
                  blocksThenAbort(1), false, "", tk::clBtnFace},
        FaultCase{"MissingDotAtLastBlock", fault([](auto& o) { o.missingDotAtBlock = 10; }), blocksThenAbort(10),
                  false, "90% of MCU 1", tk::clRed},
        FaultCase{"NoUpdateModeReply", fault([](auto& o) { o.noUpdateModeReply = true; }), transfer(10), true, "",
                  tk::clBtnFace},
        FaultCase{"NoEndReply", fault([](auto& o) { o.noEndReply = true; }), transfer(10), true, "", tk::clBtnFace},
        FaultCase{"NoSelectReply", fault([](auto& o) { o.noSelectReply = true; }), Texts{kUpdateMode, "P1."}, false,
                  "", tk::clBtnFace}),
    [](const auto& info) { return info.param.name; });

// --- Refusals of the file and the device. ---

TEST(Update, WrongSizedFilesAreRefusedOnlyAfterTheAdapterAnswered)
{
    for (std::size_t size : {65535u, 65537u, 0u}) {
        SCOPED_TRACE(size);
        UpdateBench bench;
        auto image = makeImage(65535);
        // Cuts off one byte, adds one, or empties the file; the expected commands end with
        // detection, so update mode is not entered.
        image.resize(size, 0x00);
        const UpdateRun run = bench.press(bench.writeImage(image));

        EXPECT_EQ(run.boxes, Texts{"Not a valid motor controller firmware file."});
        EXPECT_TRUE(run.busyAtBox[0]);
        EXPECT_EQ(run.commands, detection(false));
        EXPECT_TRUE(run.controlsEnabled);
        EXPECT_FALSE(run.linkOpen);
    }
}

TEST(Update, DeviceChecksComeInTheirOrder)
{
    struct Case {
        std::string name;
        sim::SimOptions options;
        std::size_t fileSize;
        std::uint8_t deviceByte;
        std::string box;
        bool disabledAtBox;
    };
    sim::SimOptions otherBoot;
    otherBoot.bootloaderState = true;
    otherBoot.deviceType = 253;
    sim::SimOptions lowerCase;
    lowerCase.version = "1000fe";
    sim::SimOptions otherFirmware;
    otherFirmware.deviceType = 0x12;
    // The first case breaks two rules at once, and its box shows that the device is checked before
    // the file size. In the last, fe is read as 254 and accepted as supported, so the refusal
    // comes from the 253 in the file.
    const Case cases[] = {
        {"unsupported device, wrong size", otherBoot, 65535, 254,
         "The device is not supported by this version of firmware loader.", false},
        {"unsupported firmware device", otherFirmware, 65536, 254,
         "The device is not supported by this version of firmware loader.", false},
        {"device byte differs", sim::SimOptions{}, 65536, 253, "The firmware file is not for this adapter.", true},
        {"lower-case hex is the same device", lowerCase, 65536, 253, "The firmware file is not for this adapter.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateBench bench(c.options);
        auto image = makeImage(65535);
        image[3068] = c.deviceByte;
        image.resize(c.fileSize);
        const UpdateRun run = bench.press(bench.writeImage(image));

        EXPECT_EQ(run.boxes, Texts{c.box});
        EXPECT_EQ(run.busyAtBox[0], c.disabledAtBox);
        EXPECT_TRUE(std::none_of(run.commands.begin(), run.commands.end(),
                                 [](const std::string& command) { return command == kUpdateMode; }));
        EXPECT_TRUE(run.controlsEnabled);
        EXPECT_FALSE(run.linkOpen);
    }
}

TEST(Update, DeviceTypeThatIsNoHexNumberGoesToTheDefaultHandler)
{
    sim::SimOptions o;
    // The last two characters are taken as the device type, so Z1 is what the message quotes.
    o.version = "1000Z1";
    UpdateBench bench(o);
    const UpdateRun run = bench.press(bench.writeImage(makeImage(65535)));

    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0], "'Z1' is not a valid hexadecimal device type in the adapter's firmware reply.");
    EXPECT_EQ(bench.platform.boxes[0].caption, "zenvar-loader");
    EXPECT_FALSE(run.busyAtBox[0]);
    EXPECT_EQ(run.commands, detection(false));
    EXPECT_TRUE(run.controlsEnabled);
    EXPECT_FALSE(run.linkOpen);
}

TEST(Update, FilesThatCannotBeOpenedForWritingSendNothing)
{
    {
        UpdateBench bench;
        const UpdateRun run = bench.press(bench.folder.file("missing.ZNVF"));
        // The empty command list shows that the file is opened before the adapter is asked, unlike
        // the size check, which comes after detection.
        EXPECT_EQ(run.boxes, Texts{"File open error."});
        EXPECT_TRUE(run.commands.empty());
        EXPECT_TRUE(run.controlsEnabled);
    }
    {
        UpdateBench bench;
        const UpdateRun run = bench.press(bench.folder.path());  // a folder
        EXPECT_EQ(run.boxes, Texts{"File open error."});
        EXPECT_TRUE(run.commands.empty());
    }

    // Root may write to any file whatever its mode bits, so the read-only file lies
    // on a read-only bind mount, made in a mount namespace of a child process.
    const std::string outcome = runIsolated(CLONE_NEWNS, [] {
        UpdateBench bench;
        const auto path = bench.writeImage(makeImage(65535));
        // A set-up failure is returned as text, so it shows up in the comparison below instead of
        // passing for a refusal.
        if (std::string failure = makeFolderReadOnly(bench.folder.path()); !failure.empty())
            return failure;
        // Confirms that the file can be read but not opened for writing, the one condition this
        // part is about.
        if (::access(path.c_str(), R_OK) != 0 || ::open(path.c_str(), O_RDWR) >= 0)
            return std::string("<the file is not read-only>");
        const UpdateRun run = bench.press(path);
        ::umount(bench.folder.path().c_str());  // so the folder can be removed
        std::string result;
        for (const auto& box : run.boxes)
            result += box;
        return result + " sent " + std::to_string(run.commands.size());
    });
    // The child process hands back one string, so the expectation is evaluated here, in the
    // process that runs the tests.
    EXPECT_EQ(outcome, "File open error. sent 0");
}

}  // namespace
