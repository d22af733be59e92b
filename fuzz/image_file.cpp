// Any file as the firmware image: the input is written to a real file and taken
// through what the update does with one (open, size, read into the window's
// image buffer, device-type byte), then through the region trimming, the block
// encoding, the block checksum and the progress texts of the transfer.
//
// Files of any size are read as well, as if the file had changed after its size
// was checked: a short file must raise a readable error and nothing else. For the
// region steps the first 65,536 bytes count, padded with 0xFF like erased flash.
// Last, "Update" is pressed with the file against a simulated adapter, and the
// adapter must end up with exactly the file's region, or the file be refused.
//
// The operations pause for 100 ms and 500 ms to let a real adapter settle. This
// binary is linked with --wrap=nanosleep so that those pauses return at once.

#include "FuzzCheck.h"

#include "support/TestSupport.h"
#include "update/BlockCodec.h"
#include "update/ImageFile.h"
#include "update/ImageRegion.h"

#include "sim/BlockCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <time.h>

extern "C" int __wrap_nanosleep(const timespec*, timespec*)
{
    return 0;
}

namespace {

constexpr std::int32_t kImageSize = 65536;
constexpr std::int32_t kDeviceTypeOffset = 3068;
constexpr std::int32_t kProgramStart = 3072;

struct Rig {
    TempDir folder;
    std::string path = folder.file("image.ZNVF").string();
    AdapterBench bench;  // a working adapter, in the firmware state, without echoes

    Rig() { bench.form->ePGMFileName.setText(path); }
};

Rig& rig()
{
    static Rig* instance = new Rig;
    return *instance;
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
    // The window's own image buffer, which the update reads the file into.
    std::uint8_t* buffer = r.bench.form->DataBuffer.data();
    const std::size_t bufferSize = r.bench.form->DataBuffer.size();

    writeFile(r.path, std::vector<std::uint8_t>(data, data + size));
    ImageFile file;
    FUZZ_CHECK(file.open(r.path));
    FUZZ_CHECK(file.size() == std::int64_t(size));

    std::fill(buffer, buffer + bufferSize, std::uint8_t(0xA5));
    bool read = true;
    try {
        file.readFromStart(buffer, kImageSize);
    } catch (const std::runtime_error& error) {
        read = false;
        FUZZ_CHECK(size < std::size_t(kImageSize));
        FUZZ_CHECK(std::strlen(error.what()) > 0);
    }
    if (read) {
        FUZZ_CHECK(size >= std::size_t(kImageSize));
        FUZZ_CHECK(std::memcmp(buffer, data, kImageSize) == 0);
    }
    // Nothing lands behind the image.
    static const std::vector<std::uint8_t> untouched(bufferSize, 0xA5);
    FUZZ_CHECK(std::memcmp(buffer + kImageSize, untouched.data(), bufferSize - kImageSize) == 0);
    file.close();
    FUZZ_CHECK(file.size() == -1);
}

void checkRegion(const std::uint8_t* data, std::size_t size)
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
    std::int32_t offset = kProgramStart;
    std::string command(kBlockCharacters, '\0');
    int percent = 0;
    do {
        const std::uint8_t* block = image.data() + offset;
        const std::uint32_t checksum = encodeBlock(block, command.data());
        FUZZ_CHECK(checksum == blockChecksum(block));
        const auto decoded = sim::decodeDataCommand(command);
        FUZZ_CHECK(decoded.has_value());
        FUZZ_CHECK(std::equal(decoded->begin(), decoded->end(), block));
        FUZZ_CHECK(sim::checksumOf(*decoded) == checksum);
        FUZZ_CHECK(decodeChecksumReply(sim::encodeChecksumReply(checksum).c_str()) == checksum);
        offset += kBlockBytes;

        const int now = progressPercent(offset - kProgramStart, end - kProgramStart);
        FUZZ_CHECK(now >= percent && now <= 100);
        percent = now;
        const std::string text = progressText(now, 1);
        FUZZ_CHECK(text == std::to_string(now) + "% of MCU 1");
    } while (offset < end);
    FUZZ_CHECK(percent == 100);
    FUZZ_CHECK(offset == std::max(end, kProgramStart + kBlockBytes));
}

void checkUpdate(Rig& r, const std::uint8_t* data, std::size_t size)
{
    TfUpdate& form = *r.bench.form;
    r.bench.adapter.clear();
    r.bench.platform.boxes.clear();
    form.btPGMLoad.click();

    const auto boxes = r.bench.boxTexts();
    const auto assembled = r.bench.adapter.image();
    FUZZ_CHECK(!AdapterPort.Enabled);
    FUZZ_CHECK(AdapterPort.Timeout == 1000);
    FUZZ_CHECK(form.btPGMLoad.enabled() && form.btVersion.enabled() && form.btSelectPGMFile.enabled() &&
               form.ePGMFileName.enabled());

    if (size != std::size_t(kImageSize)) {
        FUZZ_CHECK(boxes == std::vector<std::string>{"Not a valid motor controller firmware file."});
        FUZZ_CHECK(assembled.empty());
        return;
    }
    if (data[kDeviceTypeOffset] != 254) {
        FUZZ_CHECK(boxes == std::vector<std::string>{"The firmware file is not for this adapter."});
        FUZZ_CHECK(assembled.empty());
        return;
    }
    FUZZ_CHECK(boxes.empty());
    FUZZ_CHECK(form.lbPrompt.text() == "Update Complete. Turn off power.");
    const std::int32_t end = std::max(expectedRegionEnd(data), kProgramStart + kBlockBytes);
    std::vector<std::uint8_t> region(data + kProgramStart, data + std::min(end, kImageSize));
    region.resize(std::size_t(end - kProgramStart), 0xFF);
    FUZZ_CHECK(assembled == region);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Rig& r = rig();
    checkFile(r, data, size);
    checkRegion(data, size);
    checkUpdate(r, data, size);
    return 0;
}
