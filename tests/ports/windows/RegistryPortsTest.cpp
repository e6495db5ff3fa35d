/*
 * Runs CRegistryPortSource against real values under the SERIALCOMM key of HKEY_LOCAL_MACHINE and
 * compares the ports it lists. The fixture first moves what the key holds into m_saved, a test
 * then writes its own values with Put, and TearDown clears them before it puts the saved ones
 * back. The key belongs to the whole machine, so the process must be allowed to change it, and two
 * runs at the same time would disturb each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "ports/windows/CRegistryPortSource.h"

namespace {

const char* const SERIALCOMM = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

struct CValue {
    std::string name;
    DWORD type;
    std::vector<BYTE> data;
};

// The terminating zero is part of the data, so "COM3" gives 5 bytes. A size of 0 or more then cuts
// or pads the data to that many bytes: "COM9" with 4 loses its terminator.
CValue Text(const std::string& name, const std::string& text, int size = -1)
{
    std::vector<BYTE> data(text.begin(), text.end());
    data.push_back(0);
    if (size >= 0)
        data.resize(static_cast<std::size_t>(size));
    return {name, REG_SZ, data};
}

// The key as the test needs it: the prefix's own values are put aside for the
// test and given back after it.
class WindowsRegistryPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, SERIALCOMM, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key,
                                  nullptr),
                  ERROR_SUCCESS);
        // Index 0 is read each time because deleting a value moves the next one into its place; a
        // counting index would skip values.
        for (;;) {
            char name[256];
            BYTE data[256];
            DWORD nameSize = sizeof name;
            DWORD dataSize = sizeof data;
            DWORD type = 0;
            if (RegEnumValueA(m_key, 0, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
                break;
            m_saved.push_back({name, type, std::vector<BYTE>(data, data + dataSize)});
            RegDeleteValueA(m_key, name);
        }
    }

    void TearDown() override
    {
        Put({});
        for (const CValue& value : m_saved)
            Add(value);
        RegCloseKey(m_key);
    }

    void Add(const CValue& value)
    {
        RegSetValueExA(m_key, value.name.c_str(), 0, value.type, value.data.data(),
                       static_cast<DWORD>(value.data.size()));
    }

    // Exactly these values, in this order.
    void Put(const std::vector<CValue>& values)
    {
        char name[256];
        DWORD nameSize = sizeof name;
        while (RegEnumValueA(m_key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            RegDeleteValueA(m_key, name);
            // RegEnumValueA overwrites nameSize with the length of the name found, so it must hold
            // the whole buffer's size again before the next call.
            nameSize = sizeof name;
        }
        for (const CValue& value : values)
            Add(value);
    }

    static std::vector<std::string> Names(const std::vector<CPortEntry>& ports)
    {
        std::vector<std::string> names;
        for (const CPortEntry& port : ports)
            names.push_back(port.name);
        return names;
    }

    HKEY m_key = nullptr;
    std::vector<CValue> m_saved;
};

TEST_F(WindowsRegistryPorts, ListsTheValuesInTheRegistrysOrder)
{
    // Names in the order of creation: wine enumerates by name, Windows as created.
    Put({Text("\\Device\\Serial0", "COM3"), Text("\\Device\\Serial1", "COM1")});
    const std::vector<CPortEntry> ports = CRegistryPortSource().Ports();
    EXPECT_EQ(Names(ports), (std::vector<std::string>{"COM3", "COM1"}));
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].path, "\\\\.\\COM3");
}

TEST_F(WindowsRegistryPorts, TakesOnlyStringsLongerThanThreeBytes)
{
    const DWORD number = 7;
    // The number fills four bytes, as many as the shortest accepted string, so it is its type that
    // keeps it out.
    const BYTE* raw = reinterpret_cast<const BYTE*>(&number);
    // "CO" and its zero make three bytes, one too few, while "COM" and its zero make four. "COM9"
    // cut to four bytes has no zero, yet the whole name must come out.
    Put({Text("a-three", "CO"), Text("b-four", "COM"), Text("c-unended", "COM9", 4),
         {"d-number", REG_DWORD, std::vector<BYTE>(raw, raw + sizeof number)},
         {"e-expand", REG_EXPAND_SZ, {'C', 'O', 'M', '8', 0}}});
    EXPECT_EQ(Names(CRegistryPortSource().Ports()), (std::vector<std::string>{"COM", "COM9"}));
}

TEST_F(WindowsRegistryPorts, ShowsAndOpensALowerCaseNameInUpperCase)
{
    Put({Text("\\Device\\Serial6", "com7")});
    const std::vector<CPortEntry> ports = CRegistryPortSource().Ports();
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].name, "COM7");
    EXPECT_EQ(ports[0].path, "\\\\.\\COM7");
}

TEST_F(WindowsRegistryPorts, NoValuesMeanNoPorts)
{
    Put({});
    EXPECT_TRUE(CRegistryPortSource().Ports().empty());
}

} // namespace
