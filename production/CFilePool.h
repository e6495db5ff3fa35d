#pragma once

#include <string>

#include "production/CAddressPool.h"
#include "production/DurableFiles.h"

// A pool on one machine. The operator writes the block into a small text file:
//     first 00:1A:7D:10:00:00
//     last  00:1A:7D:10:FF:FF
// (blank lines and lines starting with "#" are passed over). What has been
// handed out is kept in POOL.state, a file of the tool's own, replaced under
// an exclusive lock on POOL.lock, a file no station and no editor replaces.
// Both sit beside the pool's real file, whatever path or symbolic link
// reaches it, so one pool has one state and one lock.
class CFilePool : public CAddressPool {
public:
    explicit CFilePool(std::string path, CLockWait wait = {});

    bool Status(CPoolStatus& status, std::string& error) override;
    bool Take(const CPoolClaim& claim, CPoolGrant& grant, std::string& error) override;
    bool Finish(const CPoolGrant& grant, bool ok, const std::string& record, std::string& error) override;

    // The pool's real file (symbolic links resolved) and the files kept beside it.
    struct CFiles {
        std::string pool;
        std::string state;
        std::string lock;
    };
    // False, with the reason, when the pool file cannot be found or has a
    // second name (a hard link), which would give it a second state.
    static bool Files(const std::string& poolPath, CFiles& files, std::string& error);
    static std::string StatePath(const std::string& poolPath);
    // True when path names one of the files the pool keeps (its state, its
    // lock, a temporary of the state), or any file that is a pool's state or lock.
    static bool IsOwnFile(const std::string& poolPath, const std::string& path);

private:
    // Reads the block and the state; the caller holds the lock.
    bool Load(const CFiles& files, CPoolStatus& status, std::string& error) const;

    std::string m_path;
    CLockWait m_wait;
};

// True when the file at path is a pool's state or lock, by its first line.
bool IsAddressPoolFile(const std::string& path);
