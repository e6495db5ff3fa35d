/*
 * Compares a store before and after an operation, byte by byte, against the writes announced for
 * it. Expect() marks the bytes that may change, and Check() then judges every address and reports
 * the first that disagrees. All expectations must be in place before Check(), as an unmarked byte
 * counts as untouchable.
 */
#include "tests/soak/CStoreExpectation.h"

#include <cstdio>

// The name is kept as a pointer and must outlive this object. m_wanted takes its size from
// m_before, which relies on m_before being declared first.
CStoreExpectation::CStoreExpectation(const char* name, std::vector<std::uint8_t> before)
    : m_name(name), m_before(std::move(before)), m_wanted(m_before.size(), UNTOUCHED)
{
}

void CStoreExpectation::Expect(std::size_t address, std::uint8_t value)
{
    // In a store of 0x10000 bytes, address 0x10002 lands on 0x0002. The store must not be empty,
    // and a later value for the same address replaces the earlier one.
    m_wanted[address % m_wanted.size()] = value;
}

void CStoreExpectation::Expect(std::size_t address, const std::vector<std::uint8_t>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        Expect(address + i, values[i]);
}

std::string CStoreExpectation::Check(const std::vector<std::uint8_t>& after, bool succeeded) const
{
    if (after.size() != m_before.size())
        return std::string(m_name) + " changed its size";
    for (std::size_t i = 0; i < after.size(); ++i) {
        // An int, so that UNTOUCHED (-1) stays distinct from the byte 0xFF.
        const int wanted = m_wanted[i];
        const bool agrees = wanted == UNTOUCHED ? after[i] == m_before[i]
                            : succeeded         ? after[i] == wanted
                                                : after[i] == wanted || after[i] == m_before[i];
        if (agrees)
            continue;
        char text[160];
        if (wanted == UNTOUCHED)
            std::snprintf(text, sizeof text, "%s 0x%04zX outside the operation's range changed: %02X, was %02X",
                          m_name, i, after[i], m_before[i]);
        else if (succeeded)
            std::snprintf(text, sizeof text, "%s 0x%04zX holds %02X after a success, written was %02X", m_name, i,
                          after[i], wanted);
        else
            std::snprintf(text, sizeof text, "%s 0x%04zX holds %02X after a failure, neither the old %02X nor the new %02X",
                          m_name, i, after[i], m_before[i], wanted);
        return text;
    }
    return {};
}
