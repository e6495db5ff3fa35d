/*
 * Checks the comparison of a hex text table with the EEPROM of a simulated chip, mostly through
 * VerifyTable, which reads the chip in blocks and fills an outcome with verdict, text and first
 * mismatch. Two characters stand for one byte, so table offsets are twice the chip address, and a
 * pair of stars matches whatever the chip holds. VerifyTableAll also gathers the differing ranges,
 * and CompareTable is tried alone on bytes in memory. The fixture loads a known image before each
 * of its tests, and tables are cut from that image and then altered.
 */
#include <gmock/gmock.h>

#include "operator/COperator.h"
#include "procedures/VerifyTable.h"
#include "tests/procedures/CProcedureTest.h"
#include "tests/support/CaseName.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// An index into the selectable sizes, not a byte count: with 0 a table is cut after 1024 bytes.
constexpr int SIZE_1K = 0;
constexpr int SIZE_4K = 2;

class VerifyTableTest : public CProcedureTest {
protected:
    // The image is loaded after the base set-up, so the tests can take expected bytes from m_image
    // instead of reading the chip.
    void SetUp() override
    {
        CProcedureTest::SetUp();
        m_image = PatternImage(CSimChip::EEPROM_SIZE);
        m_chip->SetEeprom(0, m_image);
    }

    // The length passed on is in characters, twice the number of bytes. Results land in m_outcome,
    // which later calls in the same test reuse.
    ProcedureResult Verify(const std::string& table, int sizeIndex)
    {
        return VerifyTable(Context(), table.data(), static_cast<int>(table.size()), sizeIndex, m_outcome);
    }

    // Shows the first six bytes with the highest address first. It reads m_image, not the chip, so
    // it fits only tables of at least six bytes and a chip whose first six bytes were not changed
    // since SetUp.
    std::string MatchText() const
    {
        char text[80];
        std::snprintf(text, sizeof text, "E2PROM Table Match! \nAddress = %02X:%02X:%02X:%02X:%02X:%02X\n", m_image[5],
                      m_image[4], m_image[3], m_image[2], m_image[1], m_image[0]);
        return text;
    }

    Bytes m_image;
    CVerifyOutcome m_outcome;
};

TEST_F(VerifyTableTest, MatchingTableReadsItsBytesAndShowsTheAddress)
{
    const std::string table = TableOf(Bytes(m_image.begin(), m_image.begin() + 1024));
    EXPECT_EQ(Verify(table, SIZE_4K), ProcedureResult::Done);
    // The table's length sets the reading, not the chosen size: 1024 bytes in blocks of 128 make 8
    // reads, the last at 7 * 128 = 0380.
    EXPECT_EQ(m_chip->CommandCount(), 8u);
    EXPECT_EQ(m_chip->Commands().back(), ReadCommand(0x29, 0x0380, 128));
    EXPECT_EQ(m_outcome.verdict, VERDICT_PASS);
    EXPECT_EQ(m_outcome.resultText, MatchText());
    EXPECT_EQ(m_outcome.mismatchAddress, -1);
    EXPECT_EQ(m_progress.High(), 1024);
    EXPECT_THAT(Messages(), IsEmpty());
}

TEST_F(VerifyTableTest, TableBeyondTheSelectedSizeIsCut)
{
    // 10000 characters with "1K": only the first 2048 are compared, the rest would differ.
    std::string table = TableOf(Bytes(m_image.begin(), m_image.begin() + 1024));
    table += std::string(10000 - table.size(), '0');
    EXPECT_EQ(Verify(table, SIZE_1K), ProcedureResult::Done);
    // 5000 bytes would need 40 reads; 8 show that the cut limits the reading as well as the
    // comparison.
    EXPECT_EQ(m_chip->CommandCount(), 8u);
    EXPECT_EQ(m_outcome.verdict, VERDICT_PASS);
    // The cut is no secret: the operator learns how much was compared and what was left out.
    EXPECT_THAT(Messages(), ElementsAre(PlainBox("The table holds 5000 bytes, more than the 1K EEPROM: only its first "
                                                 "1024 bytes were compared, the other 3976 bytes of the table were "
                                                 "left out.")));
}

TEST_F(VerifyTableTest, TableThatFitsSaysNothingOfACut)
{
    // Exactly as long as the 1K limit, the longest table that must pass without the notice.
    const std::string table = TableOf(Bytes(m_image.begin(), m_image.begin() + 1024));
    EXPECT_EQ(Verify(table, SIZE_1K), ProcedureResult::Done);
    EXPECT_THAT(Messages(), IsEmpty());
}

TEST_F(VerifyTableTest, TableOfNoBytesIsRefusedWithoutReading)
{
    // An odd lone character is no byte either.
    for (const std::string table : {"", "7"}) {
        SCOPED_TRACE(table);
        // Messages pile up over the rounds of the loop, and the check below expects this round's
        // box alone.
        m_op.Clear();
        EXPECT_EQ(Verify(table, SIZE_4K), ProcedureResult::Refused);
        EXPECT_EQ(m_outcome.verdict, VERDICT_NONE);
        EXPECT_EQ(m_outcome.resultText, "");
        EXPECT_EQ(m_chip->CommandCount(), 0u);
        EXPECT_THAT(Messages(), ElementsAre(WarningBox("The EEPROM table holds no bytes: there is nothing to verify!")));
    }
}

TEST_F(VerifyTableTest, DontCareTablePassesWhateverTheChipHolds)
{
    // 32 bytes that match anything. They are still read, which is why the address line shows real
    // values and no dashes.
    EXPECT_EQ(Verify(std::string(64, '*'), SIZE_4K), ProcedureResult::Done);
    EXPECT_EQ(m_outcome.verdict, VERDICT_PASS);
    EXPECT_EQ(m_outcome.resultText, MatchText());
}

TEST_F(VerifyTableTest, FirstDifferenceIsNamedInTheBoxAndTheResult)
{
    // Byte a sits at characters 2a and 2a + 1, so the change at 0x0123 touches characters 582 and
    // 583.
    std::string table = TableOf(Bytes(m_image.begin(), m_image.begin() + 1024));
    // A single "*" never matches: the first difference is at 0x0123, not at 0x0200.
    table[2 * 0x0123] = 'F';
    table[2 * 0x0123 + 1] = 'F';
    table[2 * 0x0200] = '*';
    char expected[80];
    std::snprintf(expected, sizeof expected, "Verify Fail! first addr:0123, file:FF, eeprom:%02X", m_image[0x0123]);

    EXPECT_EQ(Verify(table, SIZE_4K), ProcedureResult::Mismatch);
    EXPECT_EQ(m_outcome.verdict, VERDICT_FAIL);
    EXPECT_EQ(m_outcome.resultText, expected);
    EXPECT_EQ(m_outcome.mismatchAddress, 0x0123);
    // The table's side is kept as its two characters, not as a value, since a pair such as "A*"
    // has no byte value to report.
    EXPECT_EQ(m_outcome.tableChars[0], 'F');
    EXPECT_EQ(m_outcome.tableChars[1], 'F');
    EXPECT_EQ(m_outcome.chipByte, m_image[0x0123]);
    EXPECT_THAT(Messages(), ElementsAre(WarningBox(expected)));
}

TEST_F(VerifyTableTest, SingleStarPairIsADifference)
{
    std::string table = TableOf(Bytes(m_image.begin(), m_image.begin() + 16));
    // Replaces only the low digit of byte 3. The high digit still agrees with the chip, so the
    // lone star alone makes the difference.
    table[2 * 3 + 1] = '*';
    EXPECT_EQ(Verify(table, SIZE_4K), ProcedureResult::Mismatch);
    EXPECT_EQ(m_outcome.mismatchAddress, 3);
}

struct CShortTableCase {
    const char* name;
    std::string table;
    const char* resultText;
    // 1 in all the cases, as tables this short fit in a single read.
    std::size_t commands;
};

TEST_F(VerifyTableTest, AddressLineShowsDashesForBytesNotRead)
{
    m_chip->SetEeprom(0, {0x01, 0x02, 0x03});
    const CShortTableCase cases[] = {
        {"TwoBytes", "0102", "E2PROM Table Match! \nAddress = --:--:--:--:02:01\n", 1},
        {"OddCountDropsTheLoneCharacter", "01020", "E2PROM Table Match! \nAddress = --:--:--:--:02:01\n", 1},
        {"FiveBytes", "0102030000", "E2PROM Table Match! \nAddress = --:00:00:03:02:01\n", 1},
    };
    // Completes the five bytes the cases expect. From here m_image no longer describes the start
    // of the chip, so the texts are written out instead of taken from MatchText.
    m_chip->SetEeprom(3, {0x00, 0x00});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_chip->ClearCommands();
        EXPECT_EQ(Verify(c.table, SIZE_4K), ProcedureResult::Done);
        EXPECT_EQ(m_outcome.resultText, c.resultText);
        EXPECT_EQ(m_chip->CommandCount(), c.commands);
    }
}

class VerifyTableReadFailure : public VerifyTableTest, public ::testing::WithParamInterface<CFaultCase> {};

// Reads are counted from 0, and 1024 bytes take 8 of them, so 7 is the last. The fourth value is
// how many data bytes arrive: 127 is one short of a full block.
INSTANTIATE_TEST_SUITE_P(Faults, VerifyTableReadFailure,
                         ::testing::Values(CFaultCase{"FirstReadStatus", SimFault::Kind::Status, 0},
                                           CFaultCase{"FirstReadShort", SimFault::Kind::ShortData, 0, 10},
                                           CFaultCase{"LastReadShort", SimFault::Kind::ShortData, 7, 127},
                                           CFaultCase{"HangUpInTheMiddle", SimFault::Kind::HangUp, 4}),
                         CaseName);

TEST_P(VerifyTableReadFailure, FailedReadSaysDumpTableFailAndComparesNothing)
{
    m_chip->AddFault(FaultOf(GetParam()));
    // The table differs at 0: a comparison would show a box.
    std::string table = TableOf(Bytes(m_image.begin(), m_image.begin() + 1024));
    // Picks a digit that surely differs from the present one and is still valid hex.
    table[0] = table[0] == '0' ? '1' : '0';
    EXPECT_EQ(Verify(table, SIZE_4K), ProcedureResult::Failed);
    // The verdict is the same as for a mismatch; only the returned Failed tells that nothing was
    // compared.
    EXPECT_EQ(m_outcome.verdict, VERDICT_FAIL);
    // The result field's first line stays; why goes below it.
    EXPECT_EQ(m_outcome.resultText.substr(0, m_outcome.resultText.find('\n')), "Dump table fail!");
    EXPECT_NE(m_outcome.resultText.find('\n'), std::string::npos);
    // Reading ends at the failed block: a fault at index 4 leaves 5 commands.
    EXPECT_EQ(m_chip->CommandCount(), static_cast<std::size_t>(GetParam().commandIndex + 1));
    for (const auto& m : m_op.Messages())
        EXPECT_EQ(m.kind, MessageKind::Warning) << m.text; // only a link's own, never a mismatch
    for (const auto& m : m_op.Messages())
        EXPECT_EQ(m.text.find("Verify Fail!"), std::string::npos);
}

TEST_F(VerifyTableTest, AllDifferencesAreCollectedAsRuns)
{
    std::string table = TableOf(Bytes(m_image.begin(), m_image.begin() + 64));
    // Changing the high digit is enough to make the whole byte differ.
    for (int address : {0x10, 0x11, 0x12, 0x14, 0x3F})
        table[2 * address] = table[2 * address] == '0' ? '1' : '0';
    // A pair of stars between the differing bytes 0x12 and 0x14. It matches, so it ends the first
    // run instead of joining the two.
    table[2 * 0x13] = '*';
    table[2 * 0x13 + 1] = '*';
    std::vector<CTableDifference> differences;
    EXPECT_EQ(VerifyTableAll(Context(), table.data(), static_cast<int>(table.size()), SIZE_4K, m_outcome, differences),
              ProcedureResult::Mismatch);
    EXPECT_EQ(m_outcome.mismatchAddress, 0x10);
    ASSERT_EQ(differences.size(), 3u);
    // Both ends are inclusive, so a single differing byte has the same start and end.
    const std::pair<int, int> ranges[] = {{0x10, 0x12}, {0x14, 0x14}, {0x3F, 0x3F}};
    for (std::size_t i = 0; i < differences.size(); ++i) {
        const auto& d = differences[i];
        EXPECT_EQ(d.start, ranges[i].first);
        EXPECT_EQ(d.end, ranges[i].second);
        // The + 1 counts the inclusive end: 0x10 to 0x12 is three bytes, six characters from
        // offset 32.
        EXPECT_EQ(d.tableText, table.substr(2 * d.start, 2 * (d.end - d.start + 1)));
        EXPECT_EQ(d.chip, Bytes(m_image.begin() + d.start, m_image.begin() + d.end + 1));
    }
    // The first difference is reported as a single verification reports it.
    ASSERT_EQ(m_op.Messages().size(), 1u);
    EXPECT_EQ(m_op.Messages()[0].text, m_outcome.resultText);
}

TEST_F(VerifyTableTest, VerifyAllOfAMatchingTableFindsNothing)
{
    const std::string table = TableOf(Bytes(m_image.begin(), m_image.begin() + 300));
    // Starts with one entry, so that an empty list afterwards shows the call discards what the
    // caller left in it.
    std::vector<CTableDifference> differences(1);
    EXPECT_EQ(VerifyTableAll(Context(), table.data(), static_cast<int>(table.size()), SIZE_4K, m_outcome, differences),
              ProcedureResult::Done);
    EXPECT_THAT(differences, IsEmpty());
    EXPECT_EQ(m_outcome.resultText, MatchText());
}

TEST(CompareTable, WithoutAnOperatorGivesTheTextBack)
{
    const std::uint8_t bytes[] = {0x12, 0xAB, 0x00};
    std::string mismatch;
    // The 6 counts characters, for three bytes. The null operator means no box, so the text comes
    // back through the string, which stays empty on a match.
    EXPECT_TRUE(CompareTable("12AB**", bytes, 6, &mismatch, nullptr));
    EXPECT_TRUE(mismatch.empty());
    EXPECT_FALSE(CompareTable("12AC00", bytes, 6, &mismatch, nullptr));
    EXPECT_EQ(mismatch, "Verify Fail! first addr:0001, file:AC, eeprom:AB");
    // The text may be null as well, leaving just the verdict. "0*" fails although its 0 agrees
    // with the chip's high digit.
    EXPECT_FALSE(CompareTable("12AB0*", bytes, 6, nullptr, nullptr));
}

} // namespace
