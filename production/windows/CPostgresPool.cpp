/*
 * Gives a build without a PostgreSQL client the full set of pool operations, each of them failing.
 * They all go through Connect, so every caller gets false and the same message; no status, grant
 * or row is filled in, and no callback is called. Making the object only keeps the URI, so the
 * failure shows at the first operation.
 */
#include "production/CPostgresPool.h"

// Debian has no PostgreSQL client for Windows: the Windows build's pools are files.
namespace {

const char* const NO_CLIENT = "This build has no PostgreSQL client; use a pool file";

} // namespace

class CPostgresPool::Connection {};

CPostgresPool::CPostgresPool(std::string uri) : m_uri(std::move(uri)) {}

CPostgresPool::~CPostgresPool() = default;

bool CPostgresPool::Connect(std::string& error)
{
    // The URI is not looked at: a mistyped one gets this message too.
    error = NO_CLIENT;
    return false;
}

bool CPostgresPool::Status(CPoolStatus&, std::string& error)
{
    return Connect(error);
}

bool CPostgresPool::Accepts(const CPoolClaim&, std::string& error)
{
    return Connect(error);
}

bool CPostgresPool::OnConnection(const std::function<bool(std::string&)>&, std::string& error)
{
    return Connect(error);
}

bool CPostgresPool::Take(const CPoolClaim&, CPoolGrant&, std::string& error)
{
    return Connect(error);
}

bool CPostgresPool::Finish(const CPoolGrant&, bool, const std::string&, std::string& error)
{
    return Connect(error);
}

bool CPostgresPool::Create(DeviceAddress, DeviceAddress, std::string& error)
{
    return Connect(error);
}

bool CPostgresPool::ReadUnits(const std::function<void(const CUnitRow&)>&, std::string& error)
{
    return Connect(error);
}
