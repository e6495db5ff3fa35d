#pragma once

#include <libpq-fe.h>

#include <string>

// The PostgreSQL client's functions that the pool uses. The library is opened
// only when a postgresql:// pool is used, so that every other command starts
// without it and the package only recommends it.
struct CLibPq {
    decltype(&PQconnectdb) connectdb;
    decltype(&PQstatus) status;
    decltype(&PQerrorMessage) errorMessage;
    decltype(&PQfinish) finish;
    decltype(&PQexec) exec;
    decltype(&PQexecParams) execParams;
    decltype(&PQresultStatus) resultStatus;
    decltype(&PQresultErrorMessage) resultErrorMessage;
    decltype(&PQntuples) ntuples;
    decltype(&PQgetvalue) getvalue;
    decltype(&PQclear) clear;
    decltype(&PQsetNoticeProcessor) setNoticeProcessor;
};

// The client, loaded on first use; null with a message that names the missing
// library when it is not installed.
const CLibPq* LoadLibPq(std::string& error);
