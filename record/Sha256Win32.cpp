/*
 * Computes a SHA-256 digest through CNG in one pass and returns it as hexadecimal text, or an
 * empty string when a step fails.
 */
#include "Sha256.h"

#include "HexText.h"

#include <windows.h>
#include <bcrypt.h>

namespace record {

std::string sha256Hex(std::span<const std::uint8_t> bytes)
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        return "";
    std::uint8_t digest[32];
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool done = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    // Each step runs only if the previous ones succeeded, and a failure still reaches the cleanup
    // below.
    done = done && BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<PUCHAR>(bytes.data()), ULONG(bytes.size()), 0));
    done = done && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
    if (hash != nullptr)
        BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return done ? hexText(digest) : "";
}

}  // namespace record
