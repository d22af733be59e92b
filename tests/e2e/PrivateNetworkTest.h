#pragma once

#include "E2eSupport.h"
#include "sim/SampleImage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// A test with a private network of its own, the sample image in a folder of its own,
// and the simulated adapter on the adapter side once the test starts it.
class PrivateNetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        try {
            network.emplace();
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
        writeBytes(imagePath(), image);
    }

    std::filesystem::path imagePath() const { return folder.file("SAMPLE.ZNVF"); }

    void startAdapter(const std::vector<std::string>& options)
    {
        try {
            adapter.emplace(*network, options, folder.path());
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
    }

    // What the adapter received, after it has stopped.
    std::vector<std::string> adapterCommands()
    {
        adapter->stop();
        return adapter->commands();
    }

    TempDir folder;
    const std::vector<std::uint8_t> image = sim::sampleImage();
    std::optional<PrivateNetwork> network;
    std::optional<AdapterProcess> adapter;
};

}  // namespace e2e
