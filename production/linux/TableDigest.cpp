#include "production/TableDigest.h"

#include <cstdint>

#include <sha2.h>

#include "operator/SharedLibrary.h"

namespace {

// The digest is taken once per unit. libmd, the system's small message-digest
// library (dpkg's own), opens in a fraction of a millisecond, where a general
// cryptography library would cost each unit more than the digest itself.
struct CLibMd {
    decltype(&SHA256Data) data;
};

bool ResolveAll(const CSharedLibrary& library, CLibMd& md, std::string& error)
{
    return library.Resolve("SHA256Data", md.data, error);
}

} // namespace

std::string Sha256Hex(const std::string& bytes)
{
    std::string error;
    const CLibMd* md = LoadFunctions<CLibMd>("libmd.so.0", ResolveAll, error);
    if (!md)
        return {};
    char hex[SHA256_DIGEST_STRING_LENGTH];
    if (!md->data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), hex))
        return {};
    return hex;
}
