/*
 * Sets up two private places and checks a production log written for them. SetUp gives each
 * adapter's side a hardware address of its own, startAdapters then puts an adapter behind each
 * place, and expectAnUpdatedUnitAtEachPlace looks for those same addresses in the log's rows.
 * startAdapters needs the network that SetUp made.
 */
#include "TwoPlaceStationTest.h"

#include <algorithm>
#include <exception>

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
    ASSERT_EQ(rows.size(), 3u);
    // Units may finish in either order, so the rows after the heading are sorted by interface: row
    // 1 is then place 0's and row 2 place 1's.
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

}  // namespace e2e
