#pragma once

#include <memory>
#include <string>

#include "production/CAddressPool.h"
#include "production/DurableFiles.h"

// The pool that the --address-pool argument names: a PostgreSQL connection
// URI (postgresql://...) or a pool file, whose lock is waited for as wait says.
std::unique_ptr<CAddressPool> OpenAddressPool(const std::string& where, const CLockWait& wait = {});
