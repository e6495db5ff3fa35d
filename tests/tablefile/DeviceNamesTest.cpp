// The names Windows keeps for its devices, refused as a dump, a log or a pool.
#include <gtest/gtest.h>

#include "tablefile/DeviceNames.h"

TEST(DeviceNamesTest, TheReservedNamesInAnyCaseWithAnyExtensionAndInAnyFolder)
{
    for (const char* name : {"AUX", "aux", "aux.txt", "Nul.tar.gz", "CON", "con.log", "PRN", "COM1", "com9.jsonl",
                             "LPT1", "lpt9.pool", "folder/aux.txt", "C:\\line\\NUL", "Z:aux", "aux .txt"}) {
        EXPECT_TRUE(IsWindowsDeviceName(name)) << name;
        EXPECT_EQ(NamesADevice(name), SystemReservesDeviceNames()) << name;
    }
    for (const char* name : {"auxiliary.txt", "COM0", "COM10", "LPT", "console", "my.aux", "aux/units.jsonl",
                             "units.jsonl", "", "nul-units.txt"}) {
        EXPECT_FALSE(IsWindowsDeviceName(name)) << name;
        EXPECT_FALSE(NamesADevice(name)) << name;
    }
}
