#include "Sha256.h"

#include "HexText.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace record {

std::string sha256Hex(std::span<const std::uint8_t> bytes)
{
    // One digest needs neither the system's OpenSSL configuration nor every algorithm
    // registered by name; loading them would take longer than the rest of a record's
    // start together.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_CIPHERS | OPENSSL_INIT_NO_ADD_ALL_DIGESTS,
                        nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return "";
    return hexText(std::span<const std::uint8_t>(digest, length));
}

}  // namespace record
