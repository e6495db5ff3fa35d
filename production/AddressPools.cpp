#include "production/AddressPools.h"

#include "production/CFilePool.h"

std::unique_ptr<CAddressPool> OpenAddressPool(const std::string& where)
{
    return std::make_unique<CFilePool>(where);
}
