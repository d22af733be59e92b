#include "ImageDigest.h"

#include "PathText.h"
#include "Sha256.h"

#include <fstream>
#include <system_error>
#include <vector>

namespace record {

std::string imageDigest(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path file = pathFromText(path);
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return error ? "" : imageDigest(file, size);
}

std::string imageDigest(const std::filesystem::path& path, std::uintmax_t size)
{
    if (size > kLargestDigestedImage)
        return "";
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
    const bool whole = in.gcount() == std::streamsize(size) && in.peek() == std::ifstream::traits_type::eof();
    return whole ? sha256Hex(bytes) : "";
}

}  // namespace record
