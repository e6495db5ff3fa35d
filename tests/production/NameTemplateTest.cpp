// The device name made per unit, and the check that every name it can make fits.
#include <gtest/gtest.h>

#include "production/NameTemplate.h"
#include "tests/support/CaseName.h"

namespace {

// Two table-driven suites pin the template rules from both sides. Accepted templates pass the
// check first and are then expanded and compared with the exact name; refused ones must fail the
// check with a message that gives the right cause. The longest accepted name is 16 bytes.
struct CExpansion {
    const char* name;
    const char* nameTemplate;
    std::uint64_t serial;
    const char* expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// failures then show the case's name.
void PrintTo(const CExpansion& c, std::ostream* os) { *os << c.name; }

class NameExpansionTest : public testing::TestWithParam<CExpansion> {};

struct CRefusal {
    const char* name;
    const char* nameTemplate;
    // Zero stands for having no pool, which makes %u itself a refusal.
    std::uint64_t maxSerial;
    const char* reason; // a part of the message
};
void PrintTo(const CRefusal& c, std::ostream* os) { *os << c.name; }

class NameRefusalTest : public testing::TestWithParam<CRefusal> {};

// Its low three bytes, 10 00 2A, are what %a writes as six digits.
constexpr DeviceAddress ADDRESS = 0x001A7D10002A;

} // namespace

TEST_P(NameExpansionTest, MakesTheName)
{
    const CExpansion& c = GetParam();
    std::string error;
    // 65536 is the largest serial among the cases, so the check covers each name expanded below.
    ASSERT_TRUE(CheckNameTemplate(c.nameTemplate, 65536, error)) << error;
    EXPECT_EQ(ExpandNameTemplate(c.nameTemplate, c.serial, ADDRESS), c.expected);
}

// Padding is a minimum width: %02u with 65536 keeps all five digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameExpansionTest,
    testing::Values(CExpansion{"Plain", "ZORV HS", 7, "ZORV HS"}, CExpansion{"Serial", "TLV %u", 7, "TLV 7"},
                    CExpansion{"PaddedSerial", "TLV-%05u", 42, "TLV-00042"},
                    CExpansion{"SerialWiderThanItsPadding", "T%02u", 65536, "T65536"},
                    CExpansion{"AddressTail", "HS-%a", 1, "HS-10002A"},
                    CExpansion{"Both", "%04u/%a", 12, "0012/10002A"}, CExpansion{"Percent", "100%% %u", 3, "100% 3"},
                    CExpansion{"SixteenBytes", "ABCDEFGHIJ%a", 1, "ABCDEFGHIJ10002A"}),
    CaseName);

TEST_P(NameRefusalTest, IsRefusedWithItsReason)
{
    const CRefusal& c = GetParam();
    std::string error;
    EXPECT_FALSE(CheckNameTemplate(c.nameTemplate, c.maxSerial, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
}

// STATION-A- is 10 bytes and 1000000 adds 7, one over the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameRefusalTest,
    testing::Values(CRefusal{"SeventeenBytes", "ABCDEFGHIJKLMNOPQ", 100, "17 bytes"},
                    // The largest serial number of the pool decides, not the first.
                    CRefusal{"LargestSerialTooWide", "STATION-A-%u", 1000000, "17 bytes"},
                    CRefusal{"PaddingTooWide", "TLV-%013u", 10, "17 bytes"},
                    CRefusal{"AddressTooLong", "ABCDEFGHIJK%a", 10, "17 bytes"},
                    CRefusal{"SerialWithoutPool", "TLV %u", 0, "--address-pool"},
                    CRefusal{"UnknownField", "TLV %x", 10, "\"%x\""}, CRefusal{"LoneZero", "TLV %0u", 10, "\"%0u\""},
                    CRefusal{"WidthWithoutZero", "TLV %5u", 10, "\"%5"}, CRefusal{"TrailingPercent", "TLV %", 10, "\"%\""},
                    CRefusal{"Empty", "", 10, "empty"}),
    CaseName);
