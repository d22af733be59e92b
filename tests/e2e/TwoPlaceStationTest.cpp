/*
 * Sets up a station with two places for each test and checks what a program leaves in its
 * production log. SetUp writes the image and fills network, which startAdapters and holdFile then
 * dereference, so both may run only after it has succeeded. Places count from 0 in the code, while
 * the unit folders count from 1.
 */
#include "TwoPlaceStationTest.h"

#include <algorithm>
#include <exception>
#include <thread>

namespace e2e {

void TwoPlaceStationTest::SetUp()
{
    writeBytes(imagePath(), image);
    try {
        network.emplace(2, false);
        for (int place : {0, 1}) {
            runOrThrow({"ip", "-n", network->adapterSide(place), "link", "set", "adapter", "address",
                        kHardwareAddresses[std::size_t(place)]});
        }
    } catch (const std::exception& error) {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with an
        // empty network.
        FAIL() << error.what();
    }
}

void TwoPlaceStationTest::startAdapters(const std::vector<std::string>& options)
{
    for (int place : {0, 1}) {
        const auto unitFolder = folder.file("unit" + std::to_string(place + 1));
        std::filesystem::create_directory(unitFolder);
        adapters.push_back(std::make_unique<AdapterProcess>(network->inAdapter(place), options, unitFolder));
    }
}

void TwoPlaceStationTest::expectAnUpdatedUnitAtEachPlace(CsvRows rows, const std::string& imageName) const
{
    // Stops here on a wrong count, because the sort and the indexing below need the heading and
    // both rows to exist.
    ASSERT_EQ(rows.size(), 3u);
    // The two units may be logged in either order. Sorting by the interface column puts place 0
    // first; rows is a copy, so the caller's order stays.
    std::sort(rows.begin() + 1, rows.end(), [](const auto& a, const auto& b) { return a.at(1) < b.at(1); });
    for (int place : {0, 1}) {
        const auto& row = rows[std::size_t(place) + 1];
        EXPECT_EQ(std::vector<std::string>(row.begin() + 1, row.begin() + 7),
                  (std::vector<std::string>{StationNetwork::pcInterface(place), kHardwareAddresses[std::size_t(place)],
                                            "firmware", "10.00.FE", "updated", "0"}));
        EXPECT_EQ(row[9], imageName);
        EXPECT_EQ(row[10].size(), 64u);
    }
}

std::unique_ptr<Child> TwoPlaceStationTest::holdFile(const std::string& prefix,
                                                     const std::vector<std::string>& environment,
                                                     const std::string& windowsName, const std::string& share) const
{
    const std::filesystem::path output = folder.file("hold-file.out");
    auto holder = std::make_unique<Child>(
        network->inPc({WINE_RUN_PATH, "--join", prefix, HOLD_FILE_EXE_PATH, windowsName, share}),
        ChildOptions{output, environment});
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (readText(output).find("held") == std::string::npos) {
        // A holder that has ended can no longer report, so the wait stops early instead of using
        // up its 60 seconds.
        if (std::chrono::steady_clock::now() > deadline || holder->poll())
            throw std::runtime_error("hold-file.exe does not hold " + windowsName + ": " + readText(output));
        std::this_thread::sleep_for(100ms);
    }
    return holder;
}

}  // namespace e2e
