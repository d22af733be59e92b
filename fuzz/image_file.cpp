// Any file as the firmware image: the input is written to a real file and taken
// through what the update does with one (open, size, read into the session's image
// buffer), then through the region trimming, the block encoding, which the adapter's
// own decoder must read back, and the progress of the transfer.
//
// Files of any size are read as well, as if the file had changed after its size
// was checked: a short file must raise a readable error and nothing else. For the
// region steps the first 65,536 bytes count, padded with 0xFF like erased flash.
// Last, the whole update runs with the file against a working scripted adapter, and
// the adapter must end up with exactly the file's region, or the file be refused.

#include "FuzzCheck.h"

#include "support/TestSupport.h"
#include "update/BlockCodec.h"
#include "update/ImageFile.h"
#include "update/ImageRegion.h"
#include "update/Progress.h"

#include "sim/AdapterSideCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace zenvar;

constexpr std::int32_t kImageSize = 65536;
constexpr std::int32_t kDeviceTypeOffset = 3068;
constexpr std::int32_t kProgramStart = 3072;

struct Rig {
    TempDir folder;
    std::string path = folder.file("image.ZNVF").string();
    ScriptedSession bench;  // a working adapter, in the firmware state, without echoes
};

Rig& rig()
{
    static Rig instance;
    return instance;
}

// One past the last byte that is not 0xFF, raised to the next multiple of 1,024.
std::int32_t expectedRegionEnd(const std::uint8_t* image)
{
    std::int32_t last = kImageSize - 1;
    while (last >= 0 && image[last] == 0xFF)
        --last;
    return (last + 1 + 1023) / 1024 * 1024;
}

void checkFile(Rig& r, const std::uint8_t* data, std::size_t size)
{
    // The session's own image buffer, which the update reads the file into.
    std::vector<std::uint8_t>& buffer = r.bench.session.DataBuffer;

    writeFile(r.path, std::vector<std::uint8_t>(data, data + size));
    ImageFile file;
    FUZZ_CHECK(file.open(r.path));
    FUZZ_CHECK(file.size() == std::int64_t(size));

    std::fill(buffer.begin(), buffer.end(), std::uint8_t(0xA5));
    bool read = true;
    try {
        file.readFromStart(buffer.data(), kImageSize);
    } catch (const std::runtime_error& error) {
        read = false;
        FUZZ_CHECK(size < std::size_t(kImageSize));
        FUZZ_CHECK(std::strlen(error.what()) > 0);
    }
    if (read) {
        FUZZ_CHECK(size >= std::size_t(kImageSize));
        FUZZ_CHECK(std::memcmp(buffer.data(), data, kImageSize) == 0);
    }
    // Nothing lands behind the image.
    static const std::vector<std::uint8_t> untouched(buffer.size() - kImageSize, 0xA5);
    FUZZ_CHECK(std::memcmp(buffer.data() + kImageSize, untouched.data(), untouched.size()) == 0);
    file.close();
    FUZZ_CHECK(file.size() == -1);
}

// Returns the percentages the transfer reports, one per block it sends.
std::vector<int> checkRegion(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> image(kImageSize, 0xFF);
    std::copy_n(data, std::min<std::size_t>(size, kImageSize), image.begin());

    const std::int32_t end = regionEnd(image.data(), kImageSize);
    FUZZ_CHECK(end == expectedRegionEnd(image.data()));
    // The update only transfers an image whose device-type byte it accepted, which
    // stops the trimming at that byte.
    if (image[kDeviceTypeOffset] != 0xFF)
        FUZZ_CHECK(end >= kProgramStart);

    // The blocks go out as the transfer sends them: at least one, then while the
    // offset is below the region end.
    std::vector<int> percents;
    std::int32_t offset = kProgramStart;
    std::string command(kBlockCharacters, '\0');
    do {
        const std::uint8_t* block = image.data() + offset;
        const std::uint32_t checksum = encodeBlock(block, command.data());
        const auto decoded = sim::decodeDataCommand(command);
        FUZZ_CHECK(decoded.has_value());
        FUZZ_CHECK(std::equal(decoded->begin(), decoded->end(), block));
        FUZZ_CHECK(sim::checksumOf(*decoded) == checksum);
        FUZZ_CHECK(decodeChecksumReply(sim::encodeChecksumReply(checksum).c_str()) == checksum);
        offset += kBlockBytes;

        const int percent = progressPercent(offset - kProgramStart, end - kProgramStart);
        FUZZ_CHECK(percent >= (percents.empty() ? 0 : percents.back()) && percent <= 100);
        FUZZ_CHECK(progressText(percent, 1) == std::to_string(percent) + "% of MCU 1");
        percents.push_back(percent);
    } while (offset < end);
    FUZZ_CHECK(percents.back() == 100);
    FUZZ_CHECK(offset == std::max(end, kProgramStart + kBlockBytes));
    return percents;
}

void checkUpdate(Rig& r, const std::uint8_t* data, std::size_t size, const std::vector<int>& percents)
{
    ScriptedLink& link = r.bench.link;
    startRun(link);
    const UpdateOutcome outcome = r.bench.session.Update(r.path, "127.0.0.1");

    const std::vector<std::uint8_t>& assembled = link.adapter.image();
    FUZZ_CHECK(!link.isOpen());
    FUZZ_CHECK(link.timeout() == 1000);
    if (size != std::size_t(kImageSize)) {
        FUZZ_CHECK(outcome == UpdateOutcome::WrongFileSize);
        FUZZ_CHECK(assembled.empty());
        return;
    }
    if (data[kDeviceTypeOffset] != 254) {
        FUZZ_CHECK(outcome == UpdateOutcome::WrongDevice);
        FUZZ_CHECK(assembled.empty());
        return;
    }
    FUZZ_CHECK(outcome == UpdateOutcome::Completed);
    const std::int32_t end = std::max(expectedRegionEnd(data), kProgramStart + kBlockBytes);
    FUZZ_CHECK(assembled == std::vector<std::uint8_t>(data + kProgramStart, data + end));

    // Every block confirmed, with the progress the region gives it.
    std::vector<std::string> expected;
    for (int percent : percents)
        expected.push_back("block " + progressText(percent, 1));
    std::vector<std::string> confirmed;
    std::copy_if(link.events.begin(), link.events.end(), std::back_inserter(confirmed),
                 [](const std::string& event) { return event.starts_with("block "); });
    FUZZ_CHECK(confirmed == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Rig& r = rig();
    checkFile(r, data, size);
    const std::vector<int> percents = checkRegion(data, size);
    checkUpdate(r, data, size, percents);
    return 0;
}
