// The Windows build's zenvar-flash.exe under Wine inside a bench's PC namespace:
// two adapters, both 192.168.4.1, each behind its own interface, updated at once.
// Wine passes IP_UNICAST_IF through and lists the namespace's interfaces under their
// Linux names, so each adapter must receive exactly the exchange of an update alone.

#include "E2eSupport.h"
#include "sim/SampleImage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace e2e;

TEST(WineTargets, UpdatesTwoAdaptersAtOnceThroughTwoInterfaces)
{
    TempDir folder;
    const std::vector<std::uint8_t> image = sim::sampleImage();
    writeBytes(folder.file("SAMPLE.ZNVF"), image);
    std::optional<StationNetwork> network;
    std::vector<std::unique_ptr<AdapterProcess>> adapters;
    try {
        network.emplace(2, false);
        for (int i = 0; i < 2; ++i) {
            const auto place = folder.file("adapter" + std::to_string(i + 1));
            std::filesystem::create_directory(place);
            adapters.push_back(std::make_unique<AdapterProcess>(network->inAdapter(i),
                                                                std::vector<std::string>{}, place));
        }
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }

    const RunResult result =
        run(network->inPc({WINE_RUN_PATH, WINE_TEMPLATE_PREFIX, ZENVAR_FLASH_EXE_PATH, "--interface", "pc1",
                           "--interface", "pc2", "--quiet", "update", windowsPath(folder.file("SAMPLE.ZNVF"))}),
            120s);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("All 2 targets succeeded."), std::string::npos) << result.output;

    for (auto& adapter : adapters) {
        adapter->stop();
        EXPECT_EQ(adapter->commands(), detectionCommands(false) + transferCommands(expectedBlocks(image)))
            << adapter->logText();
        EXPECT_TRUE(adapter->receivedImage() == expectedTransfer(image));
    }
}

}  // namespace
