// The sample image that `./dev demo` offers must be one the loader accepts and that
// exercises the transfer: right size and device type, 0xFF inside the region as well
// as the trimmed padding after it.

#include "E2eSupport.h"
#include "sim/SampleImage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace e2e;
using sim::sampleImage;

TEST(SampleImage, IsAnImageForDeviceType254)
{
    const auto image = sampleImage();
    ASSERT_EQ(image.size(), 65536u);
    EXPECT_EQ(image[3068], 254);
}

TEST(SampleImage, HasErasedBytesInsideTheRegionAndPaddingAfterIt)
{
    const auto image = sampleImage();
    const std::int32_t end = regionEnd(image);
    EXPECT_GT(end, 3072 + 8 * 1024);  // enough blocks for the progress to be seen
    EXPECT_LT(end, 65536);            // trailing padding is trimmed
    const std::vector<std::uint8_t> erasedPage(512, 0xFF);
    const auto region = expectedTransfer(image);
    EXPECT_NE(std::search(region.begin(), region.end(), erasedPage.begin(), erasedPage.end()), region.end());
}

TEST(SampleImage, SimulatorWritesTheSameBytes)
{
    TempDir folder;
    const auto file = folder.file("SAMPLE.ZNVF");
    const RunResult written = run({ZENVAR_SIM_PATH, "--sample-image", file.string()});
    ASSERT_EQ(written.exitCode, 0) << written.output;
    const std::string bytes = readText(file);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), sampleImage());
}

TEST(SampleImage, SimulatorSaysWhenItCannotWriteTheImage)
{
    TempDir folder;
    const auto file = folder.file("missing-folder") / "SAMPLE.ZNVF";
    const RunResult refused = run({ZENVAR_SIM_PATH, "--sample-image", file.string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("cannot write the sample image to '" + file.string() + "'"), std::string::npos)
        << refused.output;
}

}  // namespace
