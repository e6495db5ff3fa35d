#pragma once

#include <cstdint>
#include <string>

#include "production/DeviceAddress.h"

// How a block of addresses stands.
struct CPoolStatus {
    DeviceAddress first = 0;
    DeviceAddress last = 0;
    std::uint64_t handed = 0; // addresses handed out so far, from first on

    std::uint64_t Size() const { return last - first + 1; }
    std::uint64_t Left() const { return Size() - handed; }
    bool AnyHanded() const { return handed > 0; }
    DeviceAddress LastHanded() const { return first + handed - 1; }
};

// One address handed out to one unit. The serial number counts the block's
// addresses from 1: the first address is unit 1.
struct CPoolGrant {
    DeviceAddress address = 0;
    std::uint64_t serial = 0;
};

// Who asks for an address: kept beside it where the pool can keep it.
struct CPoolClaim {
    std::string station;
    std::string port;
};

// A block of device addresses that hands each one out once, to whichever
// station asks first. An address counts as handed out from the moment Take
// answers true, before it is written to any unit, so a crash can lose an
// address but never give it twice.
class CAddressPool {
public:
    virtual ~CAddressPool() = default;

    // False, with the reason, when the pool cannot be read.
    virtual bool Status(CPoolStatus& status, std::string& error) = 0;

    // Whether the pool would take this claim and keep its unit's record (the
    // rights it needs, the words it can store), asked before anything is sent.
    // False with the reason.
    virtual bool Accepts(const CPoolClaim& claim, std::string& error)
    {
        (void)claim;
        (void)error;
        return true;
    }

    // The next free address, already recorded as handed out. False, with the
    // reason, when the block is exhausted or the pool cannot be written.
    virtual bool Take(const CPoolClaim& claim, CPoolGrant& grant, std::string& error) = 0;

    // The unit's outcome, with its record (one JSON object). A pool that keeps
    // no records has nothing to do.
    virtual bool Finish(const CPoolGrant& grant, bool ok, const std::string& record, std::string& error) = 0;
};
