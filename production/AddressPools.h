#pragma once

#include <memory>
#include <string>

#include "production/CAddressPool.h"

// The pool that the --address-pool argument names: a PostgreSQL connection
// URI (postgresql://...) or a pool file.
std::unique_ptr<CAddressPool> OpenAddressPool(const std::string& where);
