/*
 * Turns a byte string into its SHA-256 digest in lower-case hex, using the system's bcrypt.dll.
 * LoadFunctions fills the table of functions through ResolveAll, and Sha256Hex then opens a
 * provider, hashes in one call and closes it. A failure at loading, opening or hashing gives an
 * empty string without a reason, so callers have to check for that.
 */
#include "production/TableDigest.h"

#include <windows.h>
#include <bcrypt.h>

#include "operator/SharedLibrary.h"

namespace {

// The system's own hashing, opened when the first digest is taken: a command
// that takes none never loads it.
struct CBCrypt {
    decltype(&BCryptOpenAlgorithmProvider) open;
    decltype(&BCryptHash) hash;
    decltype(&BCryptCloseAlgorithmProvider) close;
};

bool ResolveAll(const CSharedLibrary& library, CBCrypt& bcrypt, std::string& error)
{
    return library.Resolve("BCryptOpenAlgorithmProvider", bcrypt.open, error) &&
           library.Resolve("BCryptHash", bcrypt.hash, error) &&
           library.Resolve("BCryptCloseAlgorithmProvider", bcrypt.close, error);
}

} // namespace

std::string Sha256Hex(const std::string& bytes)
{
    std::string error;
    const CBCrypt* bcrypt = LoadFunctions<CBCrypt>("bcrypt.dll", ResolveAll, error);
    if (!bcrypt)
        return {};
    constexpr ULONG DIGEST_SIZE = 32;
    unsigned char digest[DIGEST_SIZE];
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (bcrypt->open(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
        return {};
    const NTSTATUS hashed = bcrypt->hash(algorithm, nullptr, 0,
                                         reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                         static_cast<ULONG>(bytes.size()), digest, DIGEST_SIZE);
    // Closed before the result is looked at, so a failed hash leaves no provider open.
    bcrypt->close(algorithm, 0);
    if (hashed != 0)
        return {};
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
        // High half first: 0xA7 gives "a7", and 32 bytes make 64 characters.
        hex += DIGITS[byte >> 4];
        hex += DIGITS[byte & 0x0F];
    }
    return hex;
}
