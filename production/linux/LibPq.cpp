/*
 * Binds the PostgreSQL client at run time: LoadLibPq has LoadFunctions open the library and fill
 * the table through ResolveAll, then returns that table, or null with the loader's reason wrapped
 * in a message for the operator.
 */
#include "production/linux/LibPq.h"

#include "operator/SharedLibrary.h"

namespace {

const char* const LIBPQ = "libpq.so.5";

bool ResolveAll(const CSharedLibrary& library, CLibPq& pq, std::string& error)
{
    // The chain stops at the first name that does not resolve, so no later lookup can touch error,
    // and one absent function fails the whole load.
    return library.Resolve("PQconnectdb", pq.connectdb, error) && library.Resolve("PQstatus", pq.status, error) &&
           library.Resolve("PQerrorMessage", pq.errorMessage, error) && library.Resolve("PQfinish", pq.finish, error) &&
           library.Resolve("PQexec", pq.exec, error) && library.Resolve("PQexecParams", pq.execParams, error) &&
           library.Resolve("PQresultStatus", pq.resultStatus, error) &&
           library.Resolve("PQresultErrorMessage", pq.resultErrorMessage, error) &&
           library.Resolve("PQntuples", pq.ntuples, error) && library.Resolve("PQgetvalue", pq.getvalue, error) &&
           library.Resolve("PQclear", pq.clear, error) &&
           library.Resolve("PQsetNoticeProcessor", pq.setNoticeProcessor, error);
}

} // namespace

const CLibPq* LoadLibPq(std::string& error)
{
    std::string why;
    const CLibPq* pq = LoadFunctions<CLibPq>(LIBPQ, ResolveAll, why);
    if (!pq)
        error = "The PostgreSQL pool needs the client library " + std::string(LIBPQ) +
                " (Debian package libpq5), which cannot be loaded: " + why;
    return pq;
}
