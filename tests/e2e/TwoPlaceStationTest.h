#pragma once

// A station with two places in private namespaces: behind pc1 and pc2 a simulated
// adapter each at 192.168.4.1, each adapter's side with a hardware address of its
// own so that a unit is told by it; the sample image in the test's folder.

#include "E2eSupport.h"
#include "sim/SampleImage.h"
#include "support/CsvReader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

inline const std::vector<std::string> kHardwareAddresses{"02:00:00:00:01:0a", "02:00:00:00:02:0a"};

class TwoPlaceStationTest : public ::testing::Test {
protected:
    void SetUp() override;

    // An adapter behind each place, with zenvar-sim's options, logging into unit1, unit2.
    void startAdapters(const std::vector<std::string>& options);

    // A production log's rows: the heading, then a unit updated at each place, with
    // its hardware address, the image as the program named it and the image's digest.
    void expectAnUpdatedUnitAtEachPlace(CsvRows rows, const std::string& imageName) const;

    // A spreadsheet's hold on a file (Windows's name), as hold-file.exe takes it with
    // share ("none", "read") in the Wine prefix of a running program, whose server
    // enforces share modes; environment: that program's TMPDIR. Returns once held.
    std::unique_ptr<Child> holdFile(const std::string& prefix, const std::vector<std::string>& environment,
                                    const std::string& windowsName, const std::string& share) const;

    std::filesystem::path imagePath() const { return folder.file("SAMPLE.ZNVF"); }

    TempDir folder;
    const std::vector<std::uint8_t> image = sim::sampleImage();
    std::optional<StationNetwork> network;
    std::vector<std::unique_ptr<AdapterProcess>> adapters;
};

}  // namespace e2e
