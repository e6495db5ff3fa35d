#include "production/TableDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "operator/SharedLibrary.h"

namespace {

// The digest is taken once per unit; the cryptography library is opened then,
// not at every start.
struct CLibCrypto {
    decltype(&OPENSSL_init_crypto) init;
    decltype(&EVP_Digest) digest;
    decltype(&EVP_sha256) sha256;
};

bool ResolveAll(const CSharedLibrary& library, CLibCrypto& crypto, std::string& error)
{
    if (!library.Resolve("OPENSSL_init_crypto", crypto.init, error) ||
        !library.Resolve("EVP_Digest", crypto.digest, error) || !library.Resolve("EVP_sha256", crypto.sha256, error))
        return false;
    // A digest needs none of the system's OpenSSL configuration, whose reading
    // would cost each unit more than the digest itself.
    return crypto.init(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
}

} // namespace

std::string Sha256Hex(const std::string& bytes)
{
    std::string error;
    const CLibCrypto* crypto = LoadFunctions<CLibCrypto>("libcrypto.so.3", ResolveAll, error);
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
