#include "production/TableDigest.h"

#include <openssl/evp.h>

#include <mutex>

#include "operator/SharedLibrary.h"

namespace {

// The digest is taken once per unit; the cryptography library is opened then,
// not at every start.
struct CLibCrypto {
    decltype(&EVP_Digest) digest;
    decltype(&EVP_sha256) sha256;
};

const CLibCrypto* LoadLibCrypto()
{
    static std::mutex guard;
    static CSharedLibrary library("libcrypto.so.3");
    static CLibCrypto crypto{};
    static bool resolved = false;
    const std::lock_guard<std::mutex> lock(guard);
    std::string error;
    if (!resolved)
        resolved = library.Open(error) && library.Resolve("EVP_Digest", crypto.digest, error) &&
                   library.Resolve("EVP_sha256", crypto.sha256, error);
    return resolved ? &crypto : nullptr;
}

} // namespace

std::string Sha256Hex(const std::string& bytes)
{
    const CLibCrypto* crypto = LoadLibCrypto();
    if (!crypto)
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (crypto->digest(bytes.data(), bytes.size(), digest, &length, crypto->sha256(), nullptr) != 1)
        return {};
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += DIGITS[digest[i] >> 4];
        hex += DIGITS[digest[i] & 0x0F];
    }
    return hex;
}
