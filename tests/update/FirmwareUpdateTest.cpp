// The update as the session runs it: which blocks go out for an image, what progress
// it reports, and which check refuses a file or device, in the order of the checks.
// Faults of the transfer are in tests/app/FaultMatrixTest.cpp, the exact link calls
// in WireSequenceTest.cpp.

#include "support/TestSupport.h"

#include "update/ImageFile.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Commands = std::vector<std::string>;
using zenvar::UpdateOutcome;

const std::string kUpdateMode = "AT+MCUFIRMWARE=\r\n";

// The progress the session reported, one text per confirmed block.
std::vector<std::string> progressReported(const ScriptedLink& link)
{
    const std::string prefix = "block ";
    std::vector<std::string> texts;
    for (const std::string& event : link.events)
        if (event.starts_with(prefix))
            texts.push_back(event.substr(prefix.size()));
    return texts;
}

Commands detection(bool bootloader)
{
    return bootloader ? Commands{".", "I1."} : Commands{".", "I1.", "AT+MCUFIRMWARE?\r\n"};
}

Commands transfer(int blocks)
{
    Commands commands{kUpdateMode, "P1."};
    commands.insert(commands.end(), std::size_t(blocks), kDataCommand);
    commands.push_back("X");
    return commands;
}

Commands operator+(Commands a, const Commands& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The bytes the adapter must have assembled: the file's region, padded with 0xFF.
std::vector<std::uint8_t> region(const std::vector<std::uint8_t>& image, std::int32_t end)
{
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

class Update : public ::testing::Test {
protected:
    std::string writeImage(const std::vector<std::uint8_t>& image)
    {
        const auto path = folder.file("image.ZNVF");
        writeFile(path, image);
        return path.string();
    }

    static UpdateOutcome update(ScriptedSession& bench, const std::string& path)
    {
        return bench.session.Update(path, "127.0.0.1");
    }

    TempDir folder;
};

TEST_F(Update, FullImageInEveryStateAndBusMode)
{
    for (bool bootloader : {false, true}) {
        for (bool simpleBus : {false, true}) {
            SCOPED_TRACE(testing::Message() << (bootloader ? "boot loader" : "firmware") << ", "
                                            << (simpleBus ? "simple bus" : "plain"));
            ScriptedSession bench(adapterIn(bootloader, simpleBus));
            const auto image = makeImage(65535);

            EXPECT_EQ(update(bench, writeImage(image)), UpdateOutcome::Completed);

            EXPECT_EQ(bench.link.sentCommands(), detection(bootloader) + transfer(122));
            EXPECT_TRUE(bench.link.adapter.image() == region(image, 65536));
            const auto progress = progressReported(bench.link);
            ASSERT_EQ(progress.size(), 122u);
            EXPECT_EQ(progress.front(), "1% of MCU 1");
            EXPECT_EQ(progress.back(), "100% of MCU 1");
            EXPECT_FALSE(bench.link.isOpen());
            EXPECT_EQ(bench.link.timeout(), 1000u);
        }
    }
}

TEST_F(Update, RegionEndsDecideBlocksAndProgress)
{
    struct Case {
        std::int32_t lastData;
        int blocks;                         // the region's block count the progress reports
        std::vector<int> at;                // block numbers, from 1
        std::vector<std::string> progress;  // reported when those blocks were confirmed
    };
    const Case cases[] = {
        {4095, 2, {1, 2}, {"50% of MCU 1", "100% of MCU 1"}},
        {4096, 4, {1, 4}, {"25% of MCU 1", "100% of MCU 1"}},
        {44031, 80, {2, 6, 80}, {"2% of MCU 1", "8% of MCU 1", "100% of MCU 1"}},
        {3068, 1, {1}, {"100% of MCU 1"}},  // all 0xFF from the region start: one block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastData);
        ScriptedSession bench;
        const auto image = makeImage(c.lastData);

        EXPECT_EQ(update(bench, writeImage(image)), UpdateOutcome::Completed);

        const int blocks = c.blocks;
        EXPECT_EQ(bench.link.sentCommands(), detection(false) + transfer(blocks));
        EXPECT_TRUE(bench.link.adapter.image() == region(image, 3072 + 512 * blocks));
        EXPECT_EQ(bench.session.Report().blocks, blocks);
        EXPECT_EQ(bench.session.Report().blocksConfirmed, blocks);
        const auto progress = progressReported(bench.link);
        ASSERT_EQ(progress.size(), std::size_t(blocks));
        for (std::size_t i = 0; i < c.at.size(); ++i)
            EXPECT_EQ(progress[std::size_t(c.at[i] - 1)], c.progress[i]);
    }
}

TEST_F(Update, WorkedExampleGoesOutCharacterForCharacter)
{
    ScriptedSession bench;
    std::vector<std::uint8_t> image(65536, 0xFF);
    image[3068] = 254;
    std::fill(image.begin() + 3072, image.begin() + 3584, 0x00);
    image[3072] = 0xA7;
    image[3073] = 0x00;
    image[3074] = 0xFF;
    image[3075] = 0x10;

    EXPECT_EQ(update(bench, writeImage(image)), UpdateOutcome::Completed);

    const auto& sent = bench.link.written;
    const auto first = std::find_if(sent.begin(), sent.end(), [](const std::string& d) { return d.size() == 1024; });
    ASSERT_EQ(std::distance(first, sent.end()), 3);  // two blocks and "X"
    EXPECT_EQ(*first, ":700??10" + std::string(1016, '0'));
    EXPECT_EQ(*(first + 1), std::string(1024, '?'));  // the padding block
}

// --- Refusals, in the order of the checks: the file opens, the adapter answers, the
// device is supported, the file has its size, the image is for this device. ---

enum class File { Missing, Folder, Image };

struct RefusalCase {
    std::string name;
    sim::SimOptions adapter;
    File file;
    std::size_t fileSize;
    std::uint8_t deviceByte;
    UpdateOutcome outcome;
    bool detects;       // the adapter is asked, else the link is never used
    bool inputsLocked;  // the window disables its inputs before the refusal
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class Refusal : public Update, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, ComesAtItsPlaceAndSendsNothingOfTheTransfer)
{
    const RefusalCase& c = GetParam();
    ScriptedSession bench(c.adapter);
    std::string path = folder.file("missing.ZNVF").string();
    if (c.file == File::Folder) {
        path = folder.path().string();
    } else if (c.file == File::Image) {
        auto image = makeImage(65535);
        image[3068] = c.deviceByte;
        image.resize(c.fileSize, 0x00);
        path = writeImage(image);
    }

    EXPECT_EQ(update(bench, path), c.outcome);

    if (c.detects)
        EXPECT_EQ(bench.link.sentCommands(), detection(c.adapter.bootloaderState));
    else
        EXPECT_EQ(bench.link.events, std::vector<std::string>{});
    EXPECT_EQ(std::count(bench.link.events.begin(), bench.link.events.end(), "inputs locked"), c.inputsLocked ? 1 : 0);
    EXPECT_FALSE(bench.link.isOpen());
}

sim::SimOptions silentAdapter()
{
    sim::SimOptions o;
    o.silent = true;
    return o;
}

sim::SimOptions bootloaderOfType(std::uint8_t type)
{
    sim::SimOptions o = adapterIn(true, false);
    o.deviceType = type;
    return o;
}

sim::SimOptions firmwareOfType(std::uint8_t type)
{
    sim::SimOptions o;
    o.deviceType = type;
    return o;
}

sim::SimOptions firmwareVersion(std::string version)
{
    sim::SimOptions o;
    o.version = std::move(version);
    return o;
}

using O = UpdateOutcome;

INSTANTIATE_TEST_SUITE_P(
    Checks, Refusal,
    ::testing::Values(
        RefusalCase{"MissingFile", {}, File::Missing, 0, 0, O::FileOpenError, false, false},
        RefusalCase{"Folder", {}, File::Folder, 0, 0, O::FileOpenError, false, false},
        RefusalCase{"SilentAdapter", silentAdapter(), File::Image, 65536, 254, O::NoAdapter, true, false},
        // The device is refused before the file's size is looked at.
        RefusalCase{"UnsupportedBootloaderDeviceAndWrongSize", bootloaderOfType(253), File::Image, 65535, 254,
                    O::UnsupportedDevice, true, false},
        RefusalCase{"UnsupportedFirmwareDevice", firmwareOfType(0x12), File::Image, 65536, 254,
                    O::UnsupportedDevice, true, false},
        RefusalCase{"OneByteShort", {}, File::Image, 65535, 254, O::WrongFileSize, true, true},
        RefusalCase{"OneByteLong", {}, File::Image, 65537, 254, O::WrongFileSize, true, true},
        RefusalCase{"Empty", {}, File::Image, 0, 254, O::WrongFileSize, true, true},
        RefusalCase{"DeviceByteDiffers", {}, File::Image, 65536, 253, O::WrongDevice, true, true},
        RefusalCase{"LowerCaseHexIsTheSameDevice", firmwareVersion("1000fe"), File::Image, 65536, 253,
                    O::WrongDevice, true, true}),
    [](const auto& info) { return info.param.name; });

// A file cut short after its size passed makes the read raise an error that says so;
// the update lets it through to the window's default handler. Nothing runs between
// the size check and the read that a test could hook into, so the file is cut here.
TEST(ImageFile, ReadOfAShortenedFileRaisesAReadableError)
{
    TempDir folder;
    const std::filesystem::path path = folder.file("image.ZNVF");
    writeFile(path, makeImage(4095));
    zenvar::ImageFile file;
    ASSERT_TRUE(file.open(path.string()));
    ASSERT_EQ(file.size(), 65536);

    for (std::uintmax_t length : {std::uintmax_t(1000), std::uintmax_t(0)}) {
        std::filesystem::resize_file(path, length);
        std::vector<std::uint8_t> buffer(65536, 0xA5);
        try {
            file.readFromStart(buffer.data(), 65536);
            ADD_FAILURE() << "read of a " << length << "-byte file did not fail";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Read error: the firmware file ended after " +
                                                     std::to_string(length) + " of 65536 bytes.");
        }
    }
}

}  // namespace
