#pragma once

#include <string>

#include "production/CAddressPool.h"

// A pool on one machine. The operator writes the block into a small text file:
//     first 00:1A:7D:10:00:00
//     last  00:1A:7D:10:FF:FF
// (blank lines and lines starting with "#" are passed over). What has been
// handed out is kept beside it in POOL.state, a file of the tool's own, which
// every station replaces under an exclusive lock on POOL.
class CFilePool : public CAddressPool {
public:
    explicit CFilePool(std::string path);

    bool Status(CPoolStatus& status, std::string& error) override;
    bool Take(const CPoolClaim& claim, CPoolGrant& grant, std::string& error) override;
    bool Finish(const CPoolGrant& grant, bool ok, const std::string& record, std::string& error) override;

    static std::string StatePath(const std::string& poolPath);

private:
    // Reads the block and the state; the caller holds the lock.
    bool Load(CPoolStatus& status, std::string& error) const;

    std::string m_path;
};
