#include "ImageDigest.h"

#include "PathText.h"
#include "Sha256.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace record {
namespace {

// An image larger than this is not what an update takes; its digest is not worth the wait.
constexpr std::streamoff kLargestDigestedImage = 16 * 1024 * 1024;

}  // namespace

std::string imageDigest(const std::string& path)
{
    std::ifstream in(pathFromText(path), std::ios::binary | std::ios::ate);
    if (!in || in.tellg() > kLargestDigestedImage)
        return "";
    const std::streamoff size = in.tellg();
    in.seekg(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return "";
    return sha256Hex(bytes);
}

}  // namespace record
