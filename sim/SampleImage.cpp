#include "sim/SampleImage.h"

#include <random>
#include <string_view>

namespace sim {

namespace {

constexpr std::size_t kImageSize = 65536;
constexpr std::size_t kDeviceTypeOffset = 3068;
constexpr std::size_t kProgramStart = 3072;

void putWord(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        image[at + std::size_t(i)] = std::uint8_t(word >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> sampleImage()
{
    std::vector<std::uint8_t> image(kImageSize, 0xFF);
    std::mt19937 random{0x5EED};

    // The boot loader's area below the programmed region is never sent.
    for (std::size_t i = 0; i < kDeviceTypeOffset; ++i)
        image[i] = std::uint8_t(random());
    image[kDeviceTypeOffset] = 254;
    image[kDeviceTypeOffset + 1] = image[kDeviceTypeOffset + 2] = image[kDeviceTypeOffset + 3] = 0;

    std::size_t at = kProgramStart;
    // Vector table: a stack top, then handler addresses inside the code.
    putWord(image, at, 0x20002000u);
    for (std::size_t k = 1; k < 64; ++k)
        putWord(image, at + 4 * k, 0x00000D01u + 0x40u * std::uint32_t(k));
    at += 256;

    // Code: 16 KiB of instruction-like bytes.
    for (std::size_t end = at + 16384; at < end; ++at)
        image[at] = std::uint8_t(random() % 0xF0);

    // An erased page in the middle: 0xFF inside the region is sent like any byte.
    at += 1024;

    // Constant data, ending in the version text.
    for (std::size_t end = at + 3072; at < end; ++at)
        image[at] = std::uint8_t((at * 37) >> 3);
    constexpr std::string_view version = "Zenvar motor controller firmware 10.00";
    for (char c : version)
        image[at++] = std::uint8_t(c);
    image[at] = 0;  // the last byte that is not 0xFF
    return image;
}

}  // namespace sim
