#include "production/linux/LibPq.h"

#include <mutex>

#include "operator/SharedLibrary.h"

namespace {

const char* const LIBPQ = "libpq.so.5";

bool ResolveAll(const CSharedLibrary& library, CLibPq& pq, std::string& error)
{
    return library.Resolve("PQconnectdb", pq.connectdb, error) && library.Resolve("PQstatus", pq.status, error) &&
           library.Resolve("PQerrorMessage", pq.errorMessage, error) && library.Resolve("PQfinish", pq.finish, error) &&
           library.Resolve("PQexec", pq.exec, error) && library.Resolve("PQexecParams", pq.execParams, error) &&
           library.Resolve("PQresultStatus", pq.resultStatus, error) &&
           library.Resolve("PQresultErrorMessage", pq.resultErrorMessage, error) &&
           library.Resolve("PQntuples", pq.ntuples, error) && library.Resolve("PQgetvalue", pq.getvalue, error) &&
           library.Resolve("PQclear", pq.clear, error);
}

} // namespace

const CLibPq* LoadLibPq(std::string& error)
{
    static std::mutex guard;
    static CSharedLibrary library(LIBPQ);
    static CLibPq pq{};
    static bool resolved = false;
    static std::string failure;
    const std::lock_guard<std::mutex> lock(guard);
    if (!resolved && failure.empty()) {
        std::string why;
        if (library.Open(why) && ResolveAll(library, pq, why))
            resolved = true;
        else
            failure = "The PostgreSQL pool needs the client library " + std::string(LIBPQ) +
                      " (Debian package libpq5), which cannot be loaded: " + why;
    }
    if (!resolved)
        error = failure;
    return resolved ? &pq : nullptr;
}
