#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/CFaultPlan.h"
#include "sim/SimFault.h"

// The faults still to be played, and which of them hit a command. Thread-safe.
class CFaultTable {
public:
    void Add(const SimFault& fault);
    void Clear();

    // Fills plan with every fault that hits the command with this index and
    // opcode, and counts the hit against each fault's times.
    void Match(std::size_t index, std::uint16_t opcode, CFaultPlan& plan);

private:
    std::mutex m_mutex;
    std::vector<SimFault> m_faults;
};
