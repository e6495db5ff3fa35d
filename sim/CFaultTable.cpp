/*
 * Keeps the faults in the order they were added and gathers those that match a command into its
 * plan.
 */
#include "sim/CFaultTable.h"

void CFaultTable::Add(const SimFault& fault)
{
    std::lock_guard lock(m_mutex);
    m_faults.push_back(fault);
}

void CFaultTable::Clear()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

void CFaultTable::Match(std::size_t index, std::uint16_t opcode, CFaultPlan& plan)
{
    plan.Reset();
    std::lock_guard lock(m_mutex);
    for (SimFault& fault : m_faults) {
        if (fault.times == 0)
            continue;
        if (fault.commandIndex >= 0 && static_cast<std::size_t>(fault.commandIndex) != index)
            continue;
        if (fault.opcode >= 0 && fault.opcode != opcode)
            continue;
        plan.Add(fault);
        // A count of 2 hits twice and then stays listed as spent; a negative one is not counted
        // down and hits until Clear.
        if (fault.times > 0)
            --fault.times;
    }
}
