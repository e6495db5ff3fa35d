#include "production/AddressPools.h"

#include "production/CFilePool.h"
#include "production/CPostgresPool.h"

std::unique_ptr<CAddressPool> OpenAddressPool(const std::string& where, const CLockWait& wait)
{
    if (CPostgresPool::IsUri(where))
        return std::make_unique<CPostgresPool>(where);
    return std::make_unique<CFilePool>(where, wait);
}
