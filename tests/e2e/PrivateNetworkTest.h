#pragma once

#include "E2eSupport.h"
#include "sim/SampleImage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// Steps for e2e-window-user. "{image}" stands for the sample image's path.
inline const std::string kImagePlaceholder = "{image}";
inline const std::vector<std::string> kUpdateSteps = {"type={image}", "key=Alt+U", "wait"};
// From the path box, Tab passes Browse, Update and Firmware Version to the address
// box. Broadcast cases type an address where nothing answers: only the broadcast can
// then reach the adapter.
inline const std::vector<std::string> kTickBroadcastSteps = {
    "type={image}", "key=Tab",          "key=Tab", "key=Tab",           "key=Tab", "focus=eIPAddress",
    "key=Ctrl+A",   "type=192.168.4.99", "key=Tab", "focus=cbBroadcast", "key=Space"};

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
        // The programs keep their records in the test's own folder.
        setenv("XDG_STATE_HOME", stateFolder().c_str(), 1);
    }

    std::filesystem::path stateFolder() const { return folder.file("state"); }
    std::filesystem::path recordFolder() const { return stateFolder() / "zenvar-loader"; }

    std::filesystem::path imagePath() const { return folder.file("SAMPLE.ZNVF"); }

    void startAdapter(const std::vector<std::string>& options)
    {
        try {
            adapter.emplace(*network, options, folder.path());
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
    }

    // Runs the window with the scripted user inside the PC side to its end; the exit
    // code, or -1 when it did not end in time. Its report is in the file output.
    int runWindowUser(std::vector<std::string> steps, const std::filesystem::path& output)
    {
        for (auto& step : steps) {
            if (const auto at = step.find(kImagePlaceholder); at != std::string::npos)
                step.replace(at, kImagePlaceholder.size(), imagePath().string());
        }
        Child user(network->inPcSide(std::vector<std::string>{E2E_WINDOW_USER_PATH} + steps),
                   {output, {"QT_QPA_PLATFORM=offscreen"}});
        const std::optional<int> status = user.wait(120s);
        return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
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
