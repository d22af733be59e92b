#include "Sha256.h"

#include "HexText.h"

#include <openssl/evp.h>

namespace record {

std::string sha256Hex(std::span<const std::uint8_t> bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return "";
    return hexText(std::span<const std::uint8_t>(digest, length));
}

}  // namespace record
