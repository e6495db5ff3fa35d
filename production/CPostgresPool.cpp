#include "production/CPostgresPool.h"

bool CPostgresPool::IsUri(const std::string& where)
{
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}
