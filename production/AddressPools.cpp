/*
 * Picks the pool by the argument's beginning: a PostgreSQL URI scheme opens a CPostgresPool, and
 * everything else is taken as a file path.
 */
#include "production/AddressPools.h"

#include "production/CFilePool.h"
#include "production/CPostgresPool.h"

bool CPostgresPool::IsUri(const std::string& where)
{
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

std::unique_ptr<CAddressPool> OpenAddressPool(const std::string& where)
{
    if (CPostgresPool::IsUri(where))
        return std::make_unique<CPostgresPool>(where);
    return std::make_unique<CFilePool>(where);
}
