#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What one operation may do to a 64 KB store (the EEPROM or the memory): the
// bytes it writes must hold their new values after a success and their old or
// new values after a failure; every other byte must stay as it was.
class CStoreExpectation {
public:
    CStoreExpectation(const char* name, std::vector<std::uint8_t> before);

    // The operation writes value at address (addresses wrap at the store's end).
    void Expect(std::size_t address, std::uint8_t value);
    void Expect(std::size_t address, const std::vector<std::uint8_t>& values);

    const std::vector<std::uint8_t>& Before() const { return m_before; }

    // Empty when after agrees; otherwise the first byte that does not.
    std::string Check(const std::vector<std::uint8_t>& after, bool succeeded) const;

private:
    static constexpr int UNTOUCHED = -1;

    const char* m_name;
    std::vector<std::uint8_t> m_before;
    std::vector<int> m_wanted;
};
