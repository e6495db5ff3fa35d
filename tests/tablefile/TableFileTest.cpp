#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tablefile/TableFile.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/CaseName.h"
#include "tests/tablefile/TableLoad.h"

namespace {

const char* const FORMAT_WRONG = "The format of EEPROM table is wrong!";

// '*' counts as a table character beside the 16 hex digits, so the run repeats every 17
// characters.
std::string DigitRun(std::size_t n)
{
    std::string run;
    for (std::size_t i = 0; i < n; ++i)
        run.push_back("0123456789ABCDEF*"[i % 17]);
    return run;
}

// A run of 305 distinct-looking characters after a 5-column address: the
// reader takes 299 characters, then the other 11 as a line of their own.
std::string LongLineTable()
{
    // The line has 5 + 305 = 310 characters. Its first 299 give run[0] to run[293]; of the other
    // 11, five pass as address columns, so run[294] to run[298] are lost and the last six are
    // stored: 300 characters in all.
    const std::string run = DigitRun(305);
    return run.substr(0, 294) + run.substr(299);
}

// Dump-like rows of 32 table characters holding n characters in all.
std::string TableRows(int n, char c)
{
    std::string content;
    // The last row holds what is left: 34 characters make rows of 32 and 2.
    for (; n > 0; n -= 32)
        content += "0000    " + std::string(n < 32 ? n : 32, c) + "    ;\n";
    return content;
}

struct ParseCase {
    const char* name;
    std::string content;
    std::string table; // on success
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class TableAcceptedTest : public testing::TestWithParam<ParseCase> {};

TEST_P(TableAcceptedTest, StoresTheTableCharacters)
{
    CTempFolder folder;
    CLoad load(folder.Write("table.txt", GetParam().content));
    ASSERT_TRUE(load.ok);
    EXPECT_TRUE(load.op.Texts().empty());
    EXPECT_EQ(load.count, static_cast<std::int32_t>(GetParam().table.size()));
    EXPECT_EQ(load.Table(), GetParam().table);
    // Nothing is written beyond the count.
    EXPECT_EQ(load.store[GetParam().table.size()], UNTOUCHED);
}

// Columns 0 to 4 hold the address and store nothing; table characters start at column 5. So
// "ABCDE" gives nothing, "0000 A" gives A, and "G!\x01\xFFz12" gives 12. The NUL case passes its
// length, 20, because a string built from the literal alone would end at the NUL; the reader drops
// the rest of that line and goes on with the next.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableAcceptedTest,
    testing::Values(
        ParseCase{"EmptyFile", "", ""},
        ParseCase{"CommentsEmptyAndShortLinesOnly", ";;; header\n\n;x\n0000\n01234\n\r\n", ""},
        ParseCase{"FiveCharacterLineContributesNothing", "ABCDE\n", ""},
        ParseCase{"SixCharacterLinesContributeTheirLast", "0000 A\n0010 B\n", "AB"},
        ParseCase{"Line299", "0000 " + DigitRun(294) + "\n", DigitRun(294)},
        ParseCase{"Line299WithCrLf", "0000 " + DigitRun(294) + "\r\n0010 12\r\n", DigitRun(294) + "12"},
        ParseCase{"Line310SplitsAfter299", "0000 " + DigitRun(305) + "\n", LongLineTable()},
        ParseCase{"CrLfLikeLf", "0000 12 34\r\n0010 56 78\r\n", "12345678"},
        ParseCase{"LastLineWithoutLf", "0000 12\n0010 34", "1234"},
        ParseCase{"LowerCaseIsUpperCase", "0000 ab cd ef\n", "ABCDEF"},
        ParseCase{"StarAnywhere", "0000 *1 2* **\n", "*12***"},
        ParseCase{"TabsAndBlanksPassedOver", "0000 1\t2 3  4\t\n", "1234"},
        ParseCase{"SemicolonInColumn5EndsLine", "0000 ;12\n0010 34\n", "34"},
        ParseCase{"SemicolonInColumns1To4Ignored", "0;;; 12\n1  ; 34\n", "1234"},
        ParseCase{"SemicolonInColumn0IsComment", ";000 12\n0010 34\n", "34"},
        ParseCase{"SemicolonEndsRestOfLine", "0000 12 ; G! junk\n", "12"},
        ParseCase{"AddressColumnsHoldAnything", "G!\x01\xFFz12\n", "12"},
        ParseCase{"ByteOrderMarkAtTheStartIsDropped", "\xEF\xBB\xBF" "0000    11 22 33 44\r\n", "11223344"},
        ParseCase{"ByteOrderMarkBeforeAComment", "\xEF\xBB\xBF;;; header\n0000 AB\n", "AB"},
        ParseCase{"NulEndsLineText", std::string("0000 12\0 GG\n0010 34\n", 20), "1234"},
        ParseCase{"MillionBlanksOnALine", "0000 " + std::string(1000000, ' ') + "\n0010 AB\n", "AB"}),
    CaseName);

struct RefusedCase {
    const char* name;
    std::string content;
    // In the order shown; a format error names the character first, then gives FORMAT_WRONG.
    std::vector<std::string> messages;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class TableRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(TableRefusedTest, WarnsAndStoresNothing)
{
    CTempFolder folder;
    CLoad load(folder.Write("table.txt", GetParam().content));
    EXPECT_FALSE(load.ok);
    EXPECT_EQ(load.op.Texts(), GetParam().messages);
    EXPECT_TRUE(load.StoreUntouched());
}

const std::vector<std::string> TOO_LONG = {
    "The EEPROM table holds more than 131072 table characters (64K bytes)!\nNothing was loaded."};
const std::vector<std::string> NUL_BYTE = {
    "The EEPROM table file holds NUL bytes and no table: it is no text file!\nNothing was loaded."};
const std::vector<std::string> ODD = {
    "The EEPROM table holds an odd number of table characters; every byte needs two!\nNothing was loaded."};

INSTANTIATE_TEST_SUITE_P(
    Cases, TableRefusedTest,
    testing::Values(
        RefusedCase{"CrInsideLine", "0000 12\r34\n", {"c = \\r", FORMAT_WRONG}},
        RefusedCase{"CrNotBeforeLf", "0000 12\r\r\n", {"c = \\r", FORMAT_WRONG}},
        RefusedCase{"CrAtEndOfFile", "0000 12\r", {"c = \\r", FORMAT_WRONG}},
        RefusedCase{"LowerCaseGShownUpperCase", "0000 12\n0010 g0\n", {"c = G", FORMAT_WRONG}},
        RefusedCase{"Punctuation", "0000 12,34\n", {"c = ,", FORMAT_WRONG}},
        RefusedCase{"ControlCharacterShownAsItsCode", "0000 12\x01\n", {"c = 0x01", FORMAT_WRONG}},
        RefusedCase{"VerticalTabShownEscaped", "0000 12\v\n", {"c = \\v", FORMAT_WRONG}},
        RefusedCase{"BinaryFailsOnFirstBadByte", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10) + "\xFF\xFE",
                    {"c = 0x01", FORMAT_WRONG}},
        RefusedCase{"HighByteShownAsItsCode", "0000 12\xE9\n", {"c = 0xE9", FORMAT_WRONG}},
        RefusedCase{"ByteOrderMarkInsideTheDataIsNoMark", "0000 \xEF\xBB\xBF" "12\n", {"c = 0xEF", FORMAT_WRONG}},
        RefusedCase{"ByteOrderMarkOnALaterLine", "0000 12\n0010\xEF\xBB\xBF" "34\n", {"c = 0xBB", FORMAT_WRONG}},
        RefusedCase{"ErrorAfterGoodLines", "0000 12 34\n0010 56 X8\n", {"c = X", FORMAT_WRONG}},
        RefusedCase{"OddCount", "0000 A\n", ODD},
        RefusedCase{"OddCountAcrossLines", "0000 12 3\n0010 45\n", ODD},
        RefusedCase{"OnePairOverCapacity", TableRows(TABLE_TEXT_CAPACITY + 2, 'F'), TOO_LONG},
        RefusedCase{"MillionDigitLine", "0000 " + std::string(1000000, '0'), TOO_LONG},
        RefusedCase{"NulBytesOnly", std::string(4096, '\0'), NUL_BYTE}),
    CaseName);

TEST(TableCapacityTest, ExactlyFullStoreLoads)
{
    CTempFolder folder;
    CLoad load(folder.Write("full.txt", TableRows(TABLE_TEXT_CAPACITY, 'A')));
    ASSERT_TRUE(load.ok);
    EXPECT_EQ(load.count, TABLE_TEXT_CAPACITY);
    EXPECT_EQ(load.store[TABLE_TEXT_CAPACITY - 1], 'A');
}

TEST(TableCapacityTest, LargeFileStopsAtTheLimit)
{
    CTempFolder folder;
    std::string content;
    // 4,000,000 table characters in 4,240,000 bytes: the limit of 131072 is passed in the 1311th
    // line, and the refusal speaks of that limit, not of the file's size.
    for (int i = 0; i < 40000; ++i)
        content += "0000 " + DigitRun(100) + "\n";
    CLoad load(folder.Write("big.txt", content));
    EXPECT_FALSE(load.ok);
    EXPECT_EQ(load.op.Texts(), TOO_LONG);
    EXPECT_TRUE(load.StoreUntouched());
}

TEST(TableStreamTest, FileOfMoreThanTheBoundIsRefused)
{
    CTempFolder folder;
    // Short lines only, so nothing but the bound ends the read.
    std::string lines;
    // Stops one or two bytes above the limit.
    for (std::size_t i = 0; lines.size() <= TABLE_READ_LIMIT; ++i)
        lines += "y\n";
    CLoad load(folder.Write("endless.txt", lines));
    EXPECT_FALSE(load.ok);
    EXPECT_EQ(load.op.Texts(), std::vector<std::string>{TOO_BIG});
    EXPECT_TRUE(load.StoreUntouched());
}

// One store loaded again and again, as the window's store is.
class TableReloadTest : public testing::Test {
protected:
    // Loads share store, count and op, so each starts from what the one before left.
    bool Load(const std::string& name, const std::string& content)
    {
        return ReadTableFile(folder.Write(name, content), store.data(), &count, op);
    }

    CTempFolder folder;
    std::vector<char> store = std::vector<char>(TABLE_TEXT_CAPACITY, UNTOUCHED);
    std::int32_t count = 0;
    CCapturedOperator op;
};

TEST_F(TableReloadTest, FailedLoadKeepsThePreviousTable)
{
    ASSERT_TRUE(Load("good.txt", "0000 12 34 56 78\n"));
    const std::vector<char> before = store;

    // A bad character after 18 good ones, an odd count of 5, and too many characters. Storing
    // while still reading would overwrite "12345678" in all three.
    const std::vector<std::string> bad = {"0000 AB CD EF 01 23 45 67 89 Q\n", "0000 AB CD E\n",
                                          TableRows(TABLE_TEXT_CAPACITY + 2, 'E')};
    for (const std::string& content : bad) {
        EXPECT_FALSE(Load("bad.txt", content));
        EXPECT_EQ(count, 8);
        EXPECT_TRUE(store == before);
    }
}

TEST_F(TableReloadTest, ShorterTableLeavesOlderCharactersBehindItsCount)
{
    ASSERT_TRUE(Load("long.txt", "0000 12 34 56\n"));
    ASSERT_TRUE(Load("short.txt", "0000 AB\n"));
    EXPECT_EQ(count, 2);
    // The second load writes only its 2 characters over "123456", so a reader of the store has to
    // go by count.
    EXPECT_EQ(std::string(store.data(), 6), "AB3456");
}

struct CWhereCase {
    const char* name;
    std::string content;
    std::size_t line;
    std::size_t column;
    const char* character;
};
void PrintTo(const CWhereCase& c, std::ostream* os) { *os << c.name; }

class TableErrorWhere : public ::testing::TestWithParam<CWhereCase> {};

// Lines and columns count from 1, as an editor shows them; the boxes stay as they are.
TEST_P(TableErrorWhere, NamesTheLineAndColumn)
{
    CTempFolder folder;
    const std::string path = folder.Write("bad.txt", GetParam().content);
    std::vector<char> store(TABLE_TEXT_CAPACITY);
    std::int32_t count = 0;
    CCapturedOperator op;
    CTableFileError where;
    EXPECT_FALSE(ReadTableFile(path, store.data(), &count, op, &where));
    EXPECT_EQ(where.line, GetParam().line);
    EXPECT_EQ(where.column, GetParam().column);
    EXPECT_EQ(TableErrorLine(path, where), path + ":" + std::to_string(GetParam().line) + ":" +
                                               std::to_string(GetParam().column) + ": c = " + GetParam().character);
    EXPECT_EQ(op.Texts(), (std::vector<std::string> {std::string("c = ") + GetParam().character,
                                                     "The format of EEPROM table is wrong!"}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, TableErrorWhere,
    ::testing::Values(CWhereCase {"FirstLine", "0000 1Z\n", 1, 7, "Z"},
                      CWhereCase {"AfterCommentsAndCrLf", ";\r\n\r\n0000 00\r\n0010 0g\r\n", 4, 7, "G"},
                      CWhereCase {"LoneCarriageReturn", "0000 00\r11\n", 1, 8, "\\r"},
                      // The rest of a line past 299 characters is read as a piece of its own: still line 2.
                      CWhereCase {"FarIntoALongLine", "0000 00\n0010 " + std::string(300, '0') + "X\n", 2, 306, "X"}),
    CaseName);

TEST(TableErrorWhere, AFileThatCannotBeOpenedNamesItsReason)
{
    CTempFolder folder;
    const std::string path = folder.Path("missing.txt");
    std::vector<char> store(TABLE_TEXT_CAPACITY);
    std::int32_t count = 0;
    CCapturedOperator op;
    CTableFileError where;
    EXPECT_FALSE(ReadTableFile(path, store.data(), &count, op, &where));
    EXPECT_EQ(op.Texts(), std::vector<std::string> {"Could not open file!"});
    EXPECT_EQ(where.line, 0u);
    EXPECT_FALSE(where.reason.empty());
    EXPECT_EQ(TableErrorLine(path, where), path + ": " + where.reason);
}

TEST(TableMessageTest, WarningsAreWarningBoxes)
{
    CTempFolder folder;
    CLoad load(folder.Write("bad.txt", "0000 1Z\n"));
    const auto messages = load.op.Messages();
    // One box for the character, one for FORMAT_WRONG.
    ASSERT_EQ(messages.size(), 2u);
    for (const auto& message : messages) {
        EXPECT_EQ(message.kind, MessageKind::Warning);
        EXPECT_EQ(message.caption, "");
    }
}

} // namespace
