#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tablefile/HexText.h"
#include "tests/support/CaseName.h"

namespace {

constexpr std::uint8_t UNTOUCHED = 0xA5;

struct PackCase {
    const char* name;
    std::string text;
    // What HexToBytes returns: the digits packed, including a leading 0 it puts in.
    std::int32_t digits;
    std::vector<std::uint8_t> bytes;
};
void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

std::string Digits(std::size_t n)
{
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text.push_back("0123456789abcdef"[i % 16]);
    return text;
}

// Packs without HexToBytes, so the expectation stands on its own: for n = 3, "012" becomes "0012"
// and the bytes 00 12.
std::vector<std::uint8_t> PackedDigits(std::size_t n)
{
    // n odd: a leading 0 then the digits.
    std::string padded = (n % 2 ? "0" : "") + Digits(n);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < padded.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(HexDigitValue(padded[i]) << 4 | HexDigitValue(padded[i + 1])));
    return bytes;
}

class HexToBytesTest : public testing::TestWithParam<PackCase> {};

TEST_P(HexToBytesTest, WritesItsBytesAndNothingBeyond)
{
    const PackCase& c = GetParam();
    // A byte for every two characters, rounded up, and one more at even lengths: 2 for "abc", 3
    // for "12G4".
    const std::size_t room = (c.text.size() + 2) / 2;
    // Guard bytes after the room the contract asks for, too.
    std::vector<std::uint8_t> out(room + 8, UNTOUCHED);

    const std::int32_t digits = HexToBytes(c.text.c_str(), out.data());

    EXPECT_EQ(digits, c.digits);
    // An odd count fills half of the last byte: 3 digits take 2 bytes, the low half of the second
    // being 0.
    const std::size_t written = static_cast<std::size_t>(digits + 1) / 2;
    ASSERT_EQ(written, c.bytes.size());
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + written), c.bytes);
    for (std::size_t i = written; i < out.size(); ++i)
        EXPECT_EQ(out[i], UNTOUCHED) << "byte " << i << " touched";
}

// The leading 0 depends on the length of the whole text, skipped characters included. "A B" has 3
// characters, so 0, A, B are packed as 0A B0; "12G4" has 4, so 1, 2, 4 are packed as 12 40. The
// literal "\xC3\xA9" stands apart from "7F" because a hex escape would otherwise take in the
// digits after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexToBytesTest,
    testing::Values(PackCase{"Empty", "", 0, {}},
                    PackCase{"OneDigitGetsLeadingZero", "5", 2, {0x05}},
                    PackCase{"LowerCaseOddCount", "abc", 4, {0x0A, 0xBC}},
                    PackCase{"NonDigitSkippedEvenCount", "12G4", 3, {0x12, 0x40}},
                    PackCase{"CountDecidesLeadingZero", "A B", 3, {0x0A, 0xB0}},
                    PackCase{"TwoByteEven", "00FF", 4, {0x00, 0xFF}},
                    PackCase{"HighBytesSkipped", "\xC3\xA9" "7F", 2, {0x7F}},
                    PackCase{"DataFieldOf255Digits", Digits(255), 256, PackedDigits(255)}),
    CaseName);

struct FieldCase {
    const char* name;
    std::string text;
    int chars;
    std::uint32_t value;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class ReadHexFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(ReadHexFieldTest, ReadsTheFirstCharactersAsUnsignedHex)
{
    const FieldCase& c = GetParam();
    EXPECT_EQ(ReadHexField(c.text, c.chars), c.value);
}

// The count cuts the text before it is read: "12345" gives 0x1234, and "0x12" cut to two is a bare
// prefix, worth 0. A minus negates modulo 2^32, so "-10" is 0xFFFFFFF0, while nine digits that
// exceed 32 bits stop at 0xFFFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadHexFieldTest,
    testing::Values(FieldCase{"Zeros", "0000", HEX_ADDRESS_CHARS, 0},
                    FieldCase{"DefaultAddress", "5E00", HEX_ADDRESS_CHARS, 0x5E00},
                    FieldCase{"LowerCase", "ff", HEX_LENGTH_CHARS, 255},
                    FieldCase{"FiveDigitsCutToFour", "12345", HEX_ADDRESS_CHARS, 0x1234},
                    FieldCase{"LengthCutToTwo", "00FF", HEX_LENGTH_CHARS, 0},
                    FieldCase{"Empty", "", HEX_ADDRESS_CHARS, 0},
                    FieldCase{"NoDigits", "GG", HEX_LENGTH_CHARS, 0},
                    FieldCase{"StopsAtNonDigit", "1G23", HEX_ADDRESS_CHARS, 1},
                    FieldCase{"LeadingBlanks", "  7F", HEX_ADDRESS_CHARS, 0x7F},
                    FieldCase{"PlusSign", "+1A", HEX_ADDRESS_CHARS, 0x1A},
                    FieldCase{"MinusNegatesModulo32Bits", "-1", HEX_ADDRESS_CHARS, 0xFFFFFFFFu},
                    FieldCase{"MinusTen", "-10", HEX_ADDRESS_CHARS, 0xFFFFFFF0u},
                    FieldCase{"PrefixPassedOver", "0x1F", HEX_ADDRESS_CHARS, 0x1F},
                    FieldCase{"UpperPrefix", "0X2A", HEX_ADDRESS_CHARS, 0x2A},
                    FieldCase{"PrefixWithoutDigitsIsZero", "0xG", HEX_ADDRESS_CHARS, 0},
                    FieldCase{"PrefixCutLeavesZero", "0x12", HEX_LENGTH_CHARS, 0},
                    FieldCase{"SignAfterBlankAndPrefix", " -0x2", HEX_ADDRESS_CHARS + 1, 0xFFFFFFFEu},
                    FieldCase{"TooLargeGivesLargest", "123456789", 9, 0xFFFFFFFFu},
                    FieldCase{"NegativeCountReadsNothing", "12", -1, 0}),
    CaseName);

TEST(BytesToHexTextTest, TwoUpperCaseDigitsPerByte)
{
    const std::uint8_t two[] = {0x0A, 0xFF};
    const std::uint8_t zero[] = {0x00};
    EXPECT_EQ(BytesToHexText(two, 2), "0AFF");
    EXPECT_EQ(BytesToHexText(zero, 1), "00");
    EXPECT_EQ(BytesToHexText(nullptr, 0), "");
}

TEST(BytesToHexTextTest, PacksBackToTheSameBytes)
{
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    const std::string text = BytesToHexText(all.data(), all.size());
    ASSERT_EQ(text.size(), 512u);
    // 512 digits need 256 bytes; the room rule above asks for one more, which pop_back removes
    // before the comparison.
    std::vector<std::uint8_t> back(text.size() / 2 + 1);
    EXPECT_EQ(HexToBytes(text.c_str(), back.data()), 512);
    back.pop_back();
    EXPECT_EQ(back, all);
}

TEST(HexAddressTextTest, AtLeastFourUpperCaseDigitsAsPrintfWrites)
{
    for (const int address : {0x0, 0xAB, 0x0FFF, 0xFFFF, 0x10000, 0xABCDE, 0x7FFFFFFF}) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "%04X", static_cast<unsigned>(address));
        EXPECT_EQ(HexAddressText(address), expected);
    }
    std::string text = "at ";
    AppendHexAddress(text, 0x2A);
    EXPECT_EQ(text, "at 002A");
}

} // namespace
