#pragma once

#include <functional>
#include <memory>
#include <string>

#include "production/CAddressPool.h"

// A pool for stations on several machines, kept in a PostgreSQL database
// reached by a connection URI (postgresql://...; the usual PG* variables and
// ~/.pgpass fill in what it leaves out). One block per database:
//   talvik_block  one row: first and last address, and how many are handed out;
//   talvik_unit   one row per address handed out: serial, station, host, time,
//                 state (taken, written or failed) and the unit's record.
// Taking an address bumps the block's count under its row lock and inserts
// the address's row in one transaction, so concurrent stations queue on the
// lock and an address committed as taken is never handed out again.
class CPostgresPool : public CAddressPool {
public:
    explicit CPostgresPool(std::string uri);
    ~CPostgresPool() override;

    bool Status(CPoolStatus& status, std::string& error) override;
    bool Accepts(const CPoolClaim& claim, std::string& error) override;
    bool Take(const CPoolClaim& claim, CPoolGrant& grant, std::string& error) override;
    bool Finish(const CPoolGrant& grant, bool ok, const std::string& record, std::string& error) override;

    // Sets up the block, its tables created when missing. Run again with the
    // same first address it changes nothing, or moves last (never below what
    // is handed out).
    bool Create(DeviceAddress first, DeviceAddress last, std::string& error);

    // Every address's row, in the order they were taken: when, its state, and
    // the unit's record (empty while it has none).
    struct CUnitRow {
        long long takenAtMs = 0;
        std::string state;
        std::string record;
    };
    bool ReadUnits(const std::function<void(const CUnitRow&)>& visit, std::string& error);

    static bool IsUri(const std::string& where);

private:
    class Connection;
    bool Connect(std::string& error);
    // Runs work on the connection; a connection found lost is opened again
    // once and the work tried again.
    bool OnConnection(const std::function<bool(std::string&)>& work, std::string& error);
    bool ReadStatus(CPoolStatus& status, std::string& error);
    bool TakeOne(const CPoolClaim& claim, CPoolGrant& grant, std::string& error);
    bool Store(const CPoolGrant& grant, bool ok, const std::string& record, std::string& error);

    std::string m_uri;
    std::unique_ptr<Connection> m_connection;
};
