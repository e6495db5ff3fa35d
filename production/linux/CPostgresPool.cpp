#include "production/CPostgresPool.h"

#include <vector>

#include "production/HostName.h"
#include "production/UnitRecord.h"
#include "production/linux/LibPq.h"

namespace {

// The key on single, which can only be true, limits talvik_block to one row. The check on handed
// bounds the count by the block's size: a block from 100 to 104 can hand out 5. The keys on
// address and serial make the database reject a second row for either.
constexpr const char* SCHEMA = R"(
CREATE TABLE IF NOT EXISTS talvik_block (
    single boolean PRIMARY KEY DEFAULT true CHECK (single),
    first_address bigint NOT NULL,
    last_address bigint NOT NULL CHECK (last_address >= first_address),
    handed bigint NOT NULL DEFAULT 0 CHECK (handed >= 0 AND handed <= last_address - first_address + 1)
);
CREATE TABLE IF NOT EXISTS talvik_unit (
    address bigint PRIMARY KEY,
    serial bigint NOT NULL UNIQUE,
    station text NOT NULL,
    host text NOT NULL,
    taken_at timestamptz NOT NULL DEFAULT now(),
    state text NOT NULL DEFAULT 'taken' CHECK (state IN ('taken', 'written', 'failed')),
    finished_at timestamptz,
    record jsonb
);
)";

// The advisory lock under which the tables are created: a number of the tool's own.
constexpr const char* CREATE_LOCK = "7434853421";

// What a failed statement of the pool's own work says ahead of the database's words.
constexpr const char* DATABASE_FAILED = "The address pool's database: ";

// The database's own words, without the line feed it ends with.
std::string DatabaseMessage(const char* text)
{
    // A null text becomes an empty message. Trailing line feeds and spaces go, so the text can be
    // placed inside a longer message.
    std::string message = text ? text : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message;
}

class CResult {
public:
    CResult(const CLibPq& pq, PGresult* result) : m_pq(pq), m_result(result) {}
    ~CResult() { m_pq.clear(m_result); }
    CResult(const CResult&) = delete;
    CResult& operator=(const CResult&) = delete;

    bool Ok() const
    {
        const ExecStatusType status = m_pq.resultStatus(m_result);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    int Rows() const { return m_pq.ntuples(m_result); }
    long long Number(int row, int column) const { return std::stoll(m_pq.getvalue(m_result, row, column)); }
    // A text value; PostgreSQL's text holds no NUL byte.
    std::string Text(int row, int column) const { return m_pq.getvalue(m_result, row, column); }
    std::string Error() const { return DatabaseMessage(m_pq.resultErrorMessage(m_result)); }

private:
    const CLibPq& m_pq;
    PGresult* m_result;
};

} // namespace

class CPostgresPool::Connection {
public:
    // The server's notices ("relation ... already exists, skipping") are
    // kept, not printed: they are told only with a statement that failed.
    Connection(const CLibPq& pq, PGconn* conn) : m_pq(pq), m_conn(conn)
    {
        m_pq.setNoticeProcessor(m_conn, &Connection::KeepNotice, this);
    }
    ~Connection() { m_pq.finish(m_conn); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Good() const { return m_pq.status(m_conn) == CONNECTION_OK; }
    // Clears the notices kept so far; called before each piece of work.
    void ForgetNotices() { m_notices.clear(); }
    std::string Error() const { return DatabaseMessage(m_pq.errorMessage(m_conn)); }

    // One statement with text parameters; false with failure and the database's message.
    bool Run(const std::string& sql, const std::vector<std::string>& parameters, std::unique_ptr<CResult>& result,
             const char* failure, std::string& error)
    {
        std::vector<const char*> values;
        for (const auto& parameter : parameters)
            values.push_back(parameter.c_str());
        result = std::make_unique<CResult>(m_pq, m_pq.execParams(m_conn, sql.c_str(), static_cast<int>(values.size()),
                                                                 nullptr, values.data(), nullptr, nullptr, 0));
        return Succeeded(*result, failure, error);
    }

    // Several statements without parameters, in one transaction.
    bool RunScript(const std::string& sql, const char* failure, std::string& error)
    {
        const CResult result(m_pq, m_pq.exec(m_conn, sql.c_str()));
        return Succeeded(result, failure, error);
    }

private:
    bool Succeeded(const CResult& result, const char* failure, std::string& error) const
    {
        if (result.Ok())
            return true;
        std::string message = result.Error();
        error = failure + (message.empty() ? Error() : message);
        if (!m_notices.empty())
            error += " (the server noted: " + m_notices + ")";
        return false;
    }

    static void KeepNotice(void* self, const char* message)
    {
        auto& notices = static_cast<Connection*>(self)->m_notices;
        if (!notices.empty())
            notices += "; ";
        notices += DatabaseMessage(message);
    }

    const CLibPq& m_pq;
    PGconn* m_conn;
    std::string m_notices;
};

CPostgresPool::CPostgresPool(std::string uri) : m_uri(std::move(uri)) {}

// Defined here, where Connection is a complete type and can be deleted.
CPostgresPool::~CPostgresPool() = default;

bool CPostgresPool::Connect(std::string& error)
{
    if (m_connection && m_connection->Good())
        return true;
    const CLibPq* pq = LoadLibPq(error);
    if (!pq)
        return false;
    m_connection = std::make_unique<Connection>(*pq, pq->connectdb(m_uri.c_str()));
    if (m_connection->Good())
        return true;
    error = "The address pool's database cannot be reached: " + m_connection->Error();
    m_connection.reset();
    return false;
}

bool CPostgresPool::OnConnection(const std::function<bool(std::string&)>& work, std::string& error)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!Connect(error))
            return false;
        m_connection->ForgetNotices();
        if (work(error))
            return true;
        // A statement that failed on a live connection is the answer; a lost
        // connection (a restarted server, a dropped network) is opened again once.
        if (m_connection->Good())
            return false;
        m_connection.reset();
    }
    return false;
}

bool CPostgresPool::Accepts(const CPoolClaim& claim, std::string& error)
{
    // The table holds text in the database's encoding; the tool writes UTF-8.
    for (const auto& [what, text] : {std::pair<const char*, std::string>{"station name", claim.station},
                                     {"host name", HostName()}}) {
        if (!IsUtf8(text)) {
            error = std::string("The ") + what + " is not valid UTF-8, which the address pool's database cannot store";
            return false;
        }
    }
    return OnConnection(
        [&](std::string& failed) {
            std::unique_ptr<CResult> result;
            if (!m_connection->Run("SELECT has_table_privilege('talvik_block', 'SELECT') AND "
                                   "has_table_privilege('talvik_block', 'UPDATE') AND "
                                   "has_table_privilege('talvik_unit', 'SELECT') AND "
                                   "has_table_privilege('talvik_unit', 'INSERT') AND "
                                   "has_table_privilege('talvik_unit', 'UPDATE'), current_user",
                                   {}, result, DATABASE_FAILED, failed))
                return false;
            if (result->Rows() == 1 && result->Text(0, 0) == "t")
                return true;
            failed = "The address pool's database does not let " + (result->Rows() == 1 ? result->Text(0, 1) : "") +
                     " take addresses: it needs SELECT, INSERT and UPDATE on talvik_unit and SELECT and UPDATE "
                     "on talvik_block";
            return false;
        },
        error);
}

bool CPostgresPool::Status(CPoolStatus& status, std::string& error)
{
    return OnConnection([&](std::string& failed) { return ReadStatus(status, failed); }, error);
}

bool CPostgresPool::ReadStatus(CPoolStatus& status, std::string& error)
{
    std::unique_ptr<CResult> result;
    if (!m_connection->Run("SELECT first_address, last_address, handed FROM talvik_block", {}, result, DATABASE_FAILED,
                           error))
        return false;
    if (result->Rows() != 1) {
        error = "The address pool's database holds no block yet (talvik-cli pool create URI --first A --last B)";
        return false;
    }
    status.first = static_cast<DeviceAddress>(result->Number(0, 0));
    status.last = static_cast<DeviceAddress>(result->Number(0, 1));
    status.handed = static_cast<std::uint64_t>(result->Number(0, 2));
    return true;
}

bool CPostgresPool::Take(const CPoolClaim& claim, CPoolGrant& grant, std::string& error)
{
    return OnConnection([&](std::string& failed) { return TakeOne(claim, grant, failed); }, error);
}

bool CPostgresPool::TakeOne(const CPoolClaim& claim, CPoolGrant& grant, std::string& error)
{
    // One statement is one transaction: the count moves under the block's row
    // lock and the address's row is inserted with it, or neither happens.
    const std::string sql = R"(
WITH taken AS (
    UPDATE talvik_block SET handed = handed + 1
    WHERE handed < last_address - first_address + 1
    RETURNING first_address + handed - 1 AS address, handed AS serial
)
INSERT INTO talvik_unit (address, serial, station, host)
SELECT address, serial, $1, $2 FROM taken
RETURNING address, serial)";
    std::unique_ptr<CResult> result;
    if (!m_connection->Run(sql, {claim.station, HostName()}, result, DATABASE_FAILED, error))
        return false;
    if (result->Rows() != 1) {
        error = "The address pool is exhausted";
        return false;
    }
    grant.address = static_cast<DeviceAddress>(result->Number(0, 0));
    grant.serial = static_cast<std::uint64_t>(result->Number(0, 1));
    return true;
}

bool CPostgresPool::Finish(const CPoolGrant& grant, bool ok, const std::string& record, std::string& error)
{
    return OnConnection([&](std::string& failed) { return Store(grant, ok, record, failed); }, error);
}

bool CPostgresPool::Store(const CPoolGrant& grant, bool ok, const std::string& record, std::string& error)
{
    std::unique_ptr<CResult> result;
    return m_connection->Run("UPDATE talvik_unit SET state = $2, finished_at = now(), record = $3::jsonb "
                             "WHERE address = $1 AND (state = 'taken' OR $2 = 'failed')",
                             {std::to_string(grant.address), ok ? "written" : "failed", record}, result,
                             DATABASE_FAILED, error);
}

bool CPostgresPool::Create(DeviceAddress first, DeviceAddress last, std::string& error)
{
    if (last < first) {
        error = "The block's first address is above its last";
        return false;
    }
    if (!Connect(error))
        return false;
    m_connection->ForgetNotices();
    // Stations setting up one database at once would race on the tables' creation: they take turns.
    if (!m_connection->RunScript(std::string("BEGIN; SELECT pg_advisory_xact_lock(") + CREATE_LOCK + ");" + SCHEMA +
                                     "COMMIT;",
                                 "The address pool's tables cannot be created: ", error))
        return false;
    const std::string sql = R"(
INSERT INTO talvik_block (first_address, last_address) VALUES ($1, $2)
ON CONFLICT (single) DO UPDATE SET last_address = EXCLUDED.last_address
WHERE talvik_block.first_address = EXCLUDED.first_address
  AND talvik_block.handed <= EXCLUDED.last_address - talvik_block.first_address + 1
RETURNING first_address)";
    std::unique_ptr<CResult> result;
    if (!m_connection->Run(sql, {std::to_string(first), std::to_string(last)}, result,
                           "The address pool's block cannot be set up: ", error))
        return false;
    if (result->Rows() != 1) {
        error = "The database already holds a block that begins elsewhere or has handed out beyond " +
                DeviceAddressText(last);
        return false;
    }
    return true;
}

bool CPostgresPool::ReadUnits(const std::function<void(const CUnitRow&)>& visit, std::string& error)
{
    std::unique_ptr<CResult> result;
    const bool read = OnConnection(
        [&](std::string& failed) {
            return m_connection->Run("SELECT (extract(epoch FROM taken_at) * 1000)::bigint, state, "
                                     "coalesce(record::text, '') FROM talvik_unit ORDER BY serial",
                                     {}, result, DATABASE_FAILED, failed);
        },
        error);
    if (!read)
        return false;
    CUnitRow row;
    for (int i = 0; i < result->Rows(); ++i) {
        row.takenAtMs = result->Number(i, 0);
        row.state = result->Text(i, 1);
        row.record = result->Text(i, 2);
        visit(row);
    }
    return true;
}
