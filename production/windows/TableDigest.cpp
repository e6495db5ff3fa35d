/*
 * Hashes the bytes with SHA-256 through the Windows CNG library and returns 64 lowercase hex
 * digits. An empty string means failure, as even empty input has a digest.
 */
#include "production/TableDigest.h"

#include <windows.h>
#include <bcrypt.h>

std::string Sha256Hex(const std::string& bytes)
{
    constexpr ULONG DIGEST_SIZE = 32;
    unsigned char digest[DIGEST_SIZE];
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
        return {};
    const NTSTATUS hashed = BCryptHash(algorithm, nullptr, 0,
                                       reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                       static_cast<ULONG>(bytes.size()), digest, DIGEST_SIZE);
    // Closed before the result is checked, so both outcomes release it.
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (hashed != 0)
        return {};
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
        // High half first: 0xA7 becomes "a7".
        hex += DIGITS[byte >> 4];
        hex += DIGITS[byte & 0x0F];
    }
    return hex;
}
