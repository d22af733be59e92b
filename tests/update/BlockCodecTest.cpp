// The pure helpers of the transfer: the block encoding and its checksum, the region
// that gets programmed, the progress figure and the device type from its hex digits.

#include "sim/AdapterSideCodec.h"
#include "update/BlockCodec.h"
#include "update/DeviceType.h"
#include "update/ImageRegion.h"
#include "update/Progress.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace zenvar;

TEST(BlockCodec, WorkedExampleEncodesAndChecksAsTheAdapterExpects)
{
    std::vector<std::uint8_t> block(kBlockBytes, 0);
    block[0] = 0xA7;
    block[1] = 0x00;
    block[2] = 0xFF;
    block[3] = 0x10;
    std::string command(kBlockCharacters, '\0');

    EXPECT_EQ(encodeBlock(block.data(), command.data()), 0x10FF00A7u);
    EXPECT_EQ(command, ":700??10" + std::string(1016, '0'));
    EXPECT_EQ(decodeChecksumReply(":700??10."), 0x10FF00A7u);
}

// Checks both directions against the simulator's codec: the block as it decodes it, the checksum
// as it computes it, and the checksum reply as it encodes it. The fixed seed makes a failure
// repeat with the same blocks.
TEST(BlockCodec, AgreesWithTheSimulatedAdaptersOwnDecoderOnRandomBlocks)
{
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::uint8_t> block(kBlockBytes);
        for (auto& byte : block)
            byte = std::uint8_t(random());
        std::string command(kBlockCharacters, '\0');
        const std::uint32_t checksum = encodeBlock(block.data(), command.data());

        EXPECT_EQ(sim::decodeDataCommand(command), block);
        EXPECT_EQ(checksum, sim::checksumOf(block));
        EXPECT_EQ(decodeChecksumReply(sim::encodeChecksumReply(checksum).c_str()), checksum);
    }
}

TEST(BlockCodec, ReplyCharactersCountByTheirLowFourBitsOnly)
{
    struct Case {
        const char* reply;
        std::uint32_t value;
    };
    // 'A' is 0x41 and counts as 1, so "A0" makes the first byte 0x10. The eighth character is the
    // low half of the fourth byte, hence 0x01000000. The literals are split because a hex escape
    // would otherwise swallow the zeros behind it.
    for (const Case c : {Case{"A0000000", 0x10u}, Case{"0A000000", 0x01u}, Case{"????????", 0xFFFFFFFFu},
                         Case{"o\x7F" "000000", 0xFFu}, Case{"00000001", 0x01000000u}, Case{"\xB1\xC2" "000000", 0x12u}}) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(decodeChecksumReply(c.reply), c.value);
    }
}

TEST(ImageRegion, TrimsTrailingBlankBytesAndRoundsUpToWholeKilobytes)
{
    struct Case {
        std::int32_t lastData;  // last byte that is not 0xFF
        std::int32_t end;
    };
    // The end is lastData plus one, rounded up to 1024: 4095 gives 4096 exactly, while 4096 needs
    // one byte of the next kilobyte and gives 5120. In the 3068 case the zero replaces the device
    // type, and 3069 rounds up to 3072.
    for (const Case c : {Case{4095, 4096}, Case{4096, 5120}, Case{44031, 44032}, Case{65535, 65536},
                         Case{3068, 3072}, Case{3071, 3072}}) {
        SCOPED_TRACE(c.lastData);
        std::vector<std::uint8_t> image(65536, 0xFF);
        image[3068] = 254;
        image[std::size_t(c.lastData)] = 0x00;
        EXPECT_EQ(regionEnd(image.data(), 65536), c.end);
    }
    const std::vector<std::uint8_t> blank(65536, 0xFF);
    EXPECT_EQ(regionEnd(blank.data(), 65536), 0);
}

TEST(ImageRegion, ProgressRoundsHalvesToEven)
{
    struct Case {
        std::int32_t sent;
        std::int32_t region;
        int percent;
    };
    // The halves are 1024 of 40960, which is 2.5 and gives 2, and 3072 of 40960, which is 7.5 and
    // gives 8. An empty region counts as 100 instead of dividing by zero.
    for (const Case c : {Case{512, 62464, 1}, Case{62464, 62464, 100}, Case{512, 1024, 50}, Case{1024, 40960, 2},
                         Case{3072, 40960, 8}, Case{2048, 40960, 5}, Case{512, 0, 100}}) {
        SCOPED_TRACE(testing::Message() << c.sent << "/" << c.region);
        EXPECT_EQ(progressPercent(c.sent, c.region), c.percent);
    }
    EXPECT_EQ(progressText(1, 1), "1% of MCU 1");
}

TEST(DeviceType, ReadsTwoHexDigitsInEitherCase)
{
    EXPECT_EQ(deviceTypeFromHex('F', 'E'), 254);
    EXPECT_EQ(deviceTypeFromHex('f', 'e'), 254);
    EXPECT_EQ(deviceTypeFromHex('0', 'a'), 10);
    // A lenient number parser would take " F" and "-1", so both characters must be checked as
    // digits. The explicit length keeps the string with the leading zero byte from ending up
    // empty.
    for (const std::string& bad : {std::string("G1"), std::string(" F"), std::string("\0E", 2), std::string("-1")}) {
        try {
            deviceTypeFromHex(bad[0], bad[1]);
            ADD_FAILURE() << "accepted \"" << bad << "\"";
        } catch (const ConversionError& error) {
            EXPECT_NE(std::string(error.what()).find("not a valid hexadecimal device type"), std::string::npos);
        }
    }
}

}  // namespace
