/*
 * Checks the text listing of a memory dump, from the exact characters of its rows up to the file
 * on disk. Row and HEADER rebuild the expected layout without FormatDumpListing, and CrLfLines
 * cuts the real listing into lines to compare with them. The file tests then take that listing as
 * the expected content of what WriteDumpFile saves, and the round trip reads a saved dump back
 * through ReadTableFile and compares its digits with the original bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tablefile/DumpFile.h"
#include "tablefile/HexText.h"
#include "tablefile/TableFile.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CaseName.h"
#include "tests/tablefile/DumpFolder.h"

namespace {

// 58 characters, 60 with CR LF; the byte-exact test below counts on that.
const std::string HEADER = ";;;      0  1  2  3  4  5  6  7     8  9  A  B  C  D  E  F";
// Splits at CR LF and fails the test on any other line break.
std::vector<std::string> CrLfLines(const std::string& content)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        // What follows the last CR LF is reported and dropped, so the caller still gets the lines
        // before it.
        if (end == std::string::npos) {
            ADD_FAILURE() << "content does not end with CR LF";
            break;
        }
        const std::string line = content.substr(start, end - start);
        // The search above stops only at the pair, so a CR or LF on its own ends up inside the
        // line, as the first CR of CR CR LF does.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "lone CR or LF in line " << lines.size();
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// Needs 16 bytes from offset on. The row comes to 65 characters: 8 for the offset and its blanks,
// 16 times 3 for the bytes, 4 for the gap after the eighth, 5 for the end.
std::string Row(int offset, const std::vector<std::uint8_t>& bytes)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X    ", offset);
    std::string row = text;
    for (int i = 0; i < 16; ++i) {
        std::snprintf(text, sizeof text, "%02X ", bytes[offset + i]);
        row += text;
        if (i == 7)
            row += "    ";
    }
    return row + "    ;";
}

struct LayoutCase {
    int size;
    std::size_t lines;
    int repeatedHeaders; // after the rows 0x0100, 0x0200, ... up to this many
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.size << " bytes"; }

class DumpLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(DumpLayoutTest, RowsAndRepeatedHeaders)
{
    const LayoutCase& c = GetParam();
    const auto bytes = CountingBytes(c.size);
    const auto lines = CrLfLines(FormatDumpListing(bytes.data(), c.size));
    ASSERT_EQ(lines.size(), c.lines);

    std::vector<std::string> expected = {"", HEADER};
    for (int offset = 0; offset < c.size; offset += 16) {
        expected.push_back(Row(offset, bytes));
        // Offset 0 is left out because its header already stands at the top; 1024 bytes repeat it
        // after rows 0x0100, 0x0200 and 0x0300.
        if (offset % 256 == 0 && offset / 256 >= 1 && offset / 256 <= c.repeatedHeaders) {
            expected.push_back("");
            expected.push_back(HEADER);
        }
    }
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), HEADER), c.repeatedHeaders + 1);
}

// The line count is 2 at the top, one per 16 bytes and 2 per repeated header: 1024 bytes give 2 +
// 64 + 3 * 2 = 72. An empty dump still has its 2 top lines.
INSTANTIATE_TEST_SUITE_P(Sizes, DumpLayoutTest,
                         testing::Values(LayoutCase{1024, 72, 3}, LayoutCase{65536, 2 + 4096 + 2 * 255, 255},
                                         LayoutCase{2048, 2 + 128 + 2 * 7, 7},
                                         LayoutCase{512, 2 + 32 + 2, 1}, LayoutCase{256, 2 + 16, 0},
                                         LayoutCase{16, 3, 0}, LayoutCase{0, 2, 0}),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             return "Bytes" + std::to_string(info.param.size);
                         });

TEST(DumpFormatTest, ExactBytesOfTheStart)
{
    const auto bytes = CountingBytes(1024);
    const std::string listing = FormatDumpListing(bytes.data(), 1024);
    const std::string start =
        "\r\n;;;      0  1  2  3  4  5  6  7     8  9  A  B  C  D  E  F\r\n"
        "0000    00 01 02 03 04 05 06 07     08 09 0A 0B 0C 0D 0E 0F     ;\r\n"
        "0010    10 11 12 13 14 15 16 17     18 19 1A 1B 1C 1D 1E 1F     ;\r\n";
    EXPECT_EQ(listing.substr(0, start.size()), start);
    EXPECT_EQ(HEADER.size(), 58u);
    EXPECT_EQ(listing.size(), 2u + 60 + 64 * 67 + 3 * 62);
    EXPECT_EQ(listing.substr(listing.size() - 67),
              "03F0    F0 F1 F2 F3 F4 F5 F6 F7     F8 F9 FA FB FC FD FE FF     ;\r\n");
}

TEST(DumpFormatTest, AllFfRowsAndLastOffsetOf64K)
{
    const std::vector<std::uint8_t> bytes(65536, 0xFF);
    const auto lines = CrLfLines(FormatDumpListing(bytes.data(), 65536));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "FFF0    FF FF FF FF FF FF FF FF     FF FF FF FF FF FF FF FF     ;");
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] != ';') {
            // Past the four offset digits, rows of equal bytes are alike.
            EXPECT_EQ(line.substr(4), lines.back().substr(4));
        }
    }
}

TEST(DumpFileTest, WritesTheListingAndSaysSo)
{
    CTempFolder folder;
    const auto bytes = CountingBytes(1024);
    const std::string path = folder.Path("dump.txt");
    CCapturedOperator op;
    EXPECT_TRUE(WriteDumpFile(path, bytes.data(), 1024, op));
    EXPECT_EQ(op.Texts(), std::vector<std::string>{path + " is saved successfully!"});
    EXPECT_EQ(op.Messages().at(0).kind, MessageKind::Warning);
    EXPECT_EQ(ReadWholeFile(path), FormatDumpListing(bytes.data(), 1024));
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"dump.txt"});
}

// 40 leaves half a row; -16 divides by 16 but is refused too. The two refusals leave two messages
// and no file.
TEST(DumpFileTest, SizeNotAMultipleOf16IsRefused)
{
    CTempFolder folder;
    const auto bytes = CountingBytes(40);
    CCapturedOperator op;
    EXPECT_FALSE(WriteDumpFile(folder.Path("dump.txt"), bytes.data(), 40, op));
    EXPECT_FALSE(WriteDumpFile(folder.Path("dump.txt"), bytes.data(), -16, op));
    EXPECT_EQ(op.Texts().size(), 2u);
    EXPECT_TRUE(FolderNames(folder).empty());
}

class DumpRoundTripTest : public testing::TestWithParam<int> {};

TEST_P(DumpRoundTripTest, DumpLoadsBackAsItsBytes)
{
    const int size = 1024 << GetParam();
    // A fixed seed per size makes a failure repeatable.
    std::mt19937 random(0x7A1u + static_cast<unsigned>(GetParam()));
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());

    CTempFolder folder;
    const std::string path = folder.Path("dump.txt");
    CCapturedOperator op;
    ASSERT_TRUE(WriteDumpFile(path, bytes.data(), size, op));

    // The largest dump, 64K, comes to 131072 digits, the most a table may hold.
    std::vector<char> store(TABLE_TEXT_CAPACITY, 'Z');
    std::int32_t count = 0;
    ASSERT_TRUE(ReadTableFile(path, store.data(), &count, op));
    EXPECT_EQ(count, 2 * size);
    EXPECT_EQ(std::string(store.data(), count), BytesToHexText(bytes.data(), bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(EverySelectorSize, DumpRoundTripTest, testing::Range(0, 7),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(1 << info.param) + "K";
                         });

} // namespace
