/*
 * Checks how a hex text table is written to the EEPROM of a simulated chip and how the read-back
 * afterwards judges it. WriteTable asks, calls the confirmation callback, then sends runs of at
 * most 80 bytes, with pairs that begin with a star left out and their bytes on the chip untouched.
 * VerifyWrittenTable reads the same table back and must agree with VerifyTable. Command addresses
 * count bytes while the bar counts characters, so the bar's numbers are twice the byte offsets.
 * The fixture loads a known image first and keeps a copy of it for comparison.
 */
#include <algorithm>
#include <thread>

#include <gmock/gmock.h>

#include "procedures/VerifyTable.h"
#include "procedures/WriteTable.h"
#include "tests/procedures/CProcedureTest.h"
#include "tests/support/CaseName.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

constexpr int SIZE_1K = 0;
constexpr int SIZE_4K = 2;
const char* const QUESTION = "Write the selected file to E2PROM! \nAre you sure?";
const char* const CAPTION = "Write E2PROM Table";

class WriteTableTest : public CProcedureTest {
protected:
    // The image goes in after the base set-up, and m_before keeps what the chip held, for checking
    // bytes that a write has to leave alone.
    void SetUp() override
    {
        CProcedureTest::SetUp();
        m_before = PatternImage(CSimChip::EEPROM_SIZE);
        m_chip->SetEeprom(0, m_before);
    }

    // Goes through the question, so a test that queues no refusal has it accepted. The callback
    // counts confirmations, and m_written takes the number of bytes written.
    ProcedureResult Write(const std::string& table, int sizeIndex = SIZE_4K)
    {
        return WriteTable(Context(), table, sizeIndex, [this] { ++m_confirmed; }, &m_written);
    }

    Bytes m_before;
    int m_confirmed = 0;
    // -1 cannot be a byte count, so it is not mistaken for a number the call has set.
    int m_written = -1;
};

struct CRunCase {
    const char* name;
    std::string table;
    std::vector<Bytes> commands;
    // In characters: the start, then one position for each run sent, past the star pair that ended
    // the run if there was one.
    std::vector<int> positions;
};

// Values wrap after FF: starting at 0x80, byte 128 is 00.
Bytes CountingBytes(std::uint8_t first, std::size_t n)
{
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

std::vector<CRunCase> RunCases()
{
    // 100 bytes exceed one run: 80 go to 0000 and the other 20 to 0050, with the bar at 160 and
    // then 200.
    const Bytes hundred = CountingBytes(0x10, 100);
    const Bytes ten = CountingBytes(0x40, 10);
    std::string tenWithGap = TableOf(ten);
    // Characters 6 and 7 are byte 3. The runs become bytes 0 to 2 and 4 to 9, and the first one
    // moves the bar to 8, not 6, because the skipped pair is counted with it.
    tenWithGap.replace(6, 2, "**");
    // In "11*522**5*33" the pairs are 11, *5, 22, **, 5* and 33. A star in front drops the pair
    // and ends the run, whatever follows it; a star behind a digit counts as 0, so 5* is sent as
    // 50 and shares a run with 33. Leading star pairs do not move the bar until a run has been
    // sent.
    return {
        {"TwoHundredCharacters", TableOf(hundred),
         {WriteCommand(0x27, 0x0000, Bytes(hundred.begin(), hundred.begin() + 80)),
          WriteCommand(0x27, 0x0050, Bytes(hundred.begin() + 80, hundred.end()))},
         {0, 160, 200}},
        {"StarPairEndsARun", tenWithGap,
         {WriteCommand(0x27, 0x0000, Bytes(ten.begin(), ten.begin() + 3)),
          WriteCommand(0x27, 0x0004, Bytes(ten.begin() + 4, ten.end()))},
         {0, 8, 20}},
        {"StarFirstIsLeftOutStarSecondIsTheHighDigit", "11*522**5*33",
         {WriteCommand(0x27, 0x0000, {0x11}), WriteCommand(0x27, 0x0002, {0x22}),
          WriteCommand(0x27, 0x0004, {0x50, 0x33})},
         {0, 4, 8, 12}},
        {"LeadingStarPairsSendNothing", "****AB", {WriteCommand(0x27, 0x0002, {0xAB})}, {0, 6}},
        {"OnlyStarPairs", std::string(40, '*'), {}, {0}},
        {"OddCountDropsTheLoneCharacter", "0102030", {WriteCommand(0x27, 0x0000, {0x01, 0x02, 0x03})}, {0, 6}},
    };
}

TEST_F(WriteTableTest, CutsTheTableIntoRunsOfAtMostEightyBytes)
{
    for (const auto& c : RunCases()) {
        SCOPED_TRACE(c.name);
        // The logs and the confirmation count carry over from one case to the next unless emptied
        // here.
        m_chip->ClearCommands();
        m_op.Clear();
        m_progress.Clear();
        m_confirmed = 0;
        EXPECT_EQ(Write(c.table), ProcedureResult::Done);
        EXPECT_THAT(m_chip->Commands(), ElementsAreArray(c.commands));
        EXPECT_THAT(m_progress.Positions(), ElementsAreArray(c.positions));
        // Clearing the lowest bit drops a lone last character: 7 characters give a range of 6.
        EXPECT_EQ(m_progress.High(), static_cast<int>(c.table.size() & ~std::size_t{1}));
        EXPECT_THAT(Messages(), ElementsAre(QuestionBox(QUESTION, CAPTION), PlainBox("Write Table OK!")));
        EXPECT_EQ(m_confirmed, 1);
        std::size_t bytes = 0;
        // A write command has six bytes besides its data, so one of nine bytes carries three.
        // Bytes left out for a star are not counted as written.
        for (const auto& command : c.commands)
            bytes += command.size() - 6;
        EXPECT_EQ(m_written, static_cast<int>(bytes));
    }
}

TEST_F(WriteTableTest, StarBytesKeepWhatTheChipHolds)
{
    EXPECT_EQ(Write("AA**CC"), ProcedureResult::Done);
    EXPECT_EQ(m_chip->Eeprom(0, 4), Bytes({0xAA, m_before[1], 0xCC, m_before[3]}));
}

TEST_F(WriteTableTest, TableLongerThanTheSelectedSizeIsCut)
{
    const Bytes image = PatternImage(2048);
    EXPECT_EQ(Write(TableOf(image), SIZE_1K), ProcedureResult::Done);
    const auto commands = m_chip->Commands();
    ASSERT_EQ(commands.size(), 13u); // 12 runs of 80 bytes and one of 64
    EXPECT_EQ(commands.back(), WriteCommand(0x27, 960, Bytes(image.begin() + 960, image.begin() + 1024)));
    // The range is in characters: the 1024 bytes kept after the cut, not the 2048 bytes of the
    // table.
    EXPECT_EQ(m_progress.High(), 2048);
    EXPECT_EQ(m_chip->Eeprom(0, 1024), Bytes(image.begin(), image.begin() + 1024));
    EXPECT_EQ(m_chip->Eeprom(1024, 1024), Bytes(m_before.begin() + 1024, m_before.begin() + 2048));
    EXPECT_THAT(Messages(), ElementsAre(QuestionBox(QUESTION, CAPTION), PlainBox("Write Table OK!"),
                                        PlainBox("The table holds 2048 bytes, more than the 1K EEPROM: only its first "
                                                 "1024 bytes were written, the other 1024 bytes of the table were "
                                                 "left out.")));
}

TEST_F(WriteTableTest, TableOfNoBytesIsRefusedBeforeTheQuestion)
{
    for (const std::string table : {"", "7"}) {
        SCOPED_TRACE(table);
        m_op.Clear();
        EXPECT_EQ(Write(table), ProcedureResult::Refused);
        EXPECT_EQ(m_chip->CommandCount(), 0u);
        // The refusal comes before the question, so there is no confirmation to report.
        EXPECT_EQ(m_confirmed, 0);
        EXPECT_THAT(m_progress.Positions(), IsEmpty());
        EXPECT_THAT(Messages(), ElementsAre(WarningBox("The EEPROM table holds no bytes: there is nothing to write!")));
    }
}

TEST_F(WriteTableTest, AnsweringNoChangesNothing)
{
    // Has to be queued before the call, because the question is asked inside it.
    m_op.QueueAnswer(false);
    EXPECT_EQ(Write(TableOf(CountingBytes(0, 10))), ProcedureResult::Declined);
    EXPECT_EQ(m_chip->CommandCount(), 0u);
    EXPECT_EQ(m_confirmed, 0);
    EXPECT_THAT(m_progress.Positions(), IsEmpty());
    EXPECT_THAT(Messages(), ElementsAre(QuestionBox(QUESTION, CAPTION)));
}

class WriteTableFailure : public WriteTableTest, public ::testing::WithParamInterface<CFaultCase> {};

// Here the command index is the run's number from 0, as nothing is sent ahead of the runs; 3 is
// the last of four.
INSTANTIATE_TEST_SUITE_P(Runs, WriteTableFailure,
                         ::testing::Values(CFaultCase{"SecondRunStatus", SimFault::Kind::Status, 1},
                                           CFaultCase{"LastRunStatus", SimFault::Kind::Status, 3},
                                           CFaultCase{"FirstRunTimesOut", SimFault::Kind::NoAnswer, 0},
                                           CFaultCase{"SecondRunHangsUp", SimFault::Kind::HangUp, 1}),
                         CaseName);

TEST_P(WriteTableFailure, StopsAtTheFailedRunAndKeepsTheOnesBefore)
{
    const Bytes image = CountingBytes(0x80, 320); // four runs of 80 bytes
    const int failingRun = GetParam().commandIndex;
    m_chip->AddFault(FaultOf(GetParam()));

    EXPECT_EQ(Write(TableOf(image)), ProcedureResult::Failed);
    EXPECT_EQ(m_chip->CommandCount(), static_cast<std::size_t>(failingRun + 1));
    // Only whole runs before the failed one count: a failure at run 1 keeps 80 bytes and leaves
    // the bar at 160, one at run 0 keeps nothing.
    const std::size_t kept = 80 * static_cast<std::size_t>(failingRun);
    EXPECT_EQ(m_chip->Eeprom(0, kept), Bytes(image.begin(), image.begin() + static_cast<long>(kept)));
    EXPECT_EQ(m_written, static_cast<int>(kept));
    EXPECT_EQ(m_progress.Pos(), static_cast<int>(2 * kept));
    EXPECT_EQ(m_confirmed, 1);
    const auto messages = Headlines();
    // Only the first and last boxes are fixed, since a broken link may put a warning of its own
    // between them.
    ASSERT_GE(messages.size(), 2u);
    // Headlines hold a box's first line only, so the question appears without its "Are you sure?".
    EXPECT_EQ(messages.front(), QuestionBox("Write the selected file to E2PROM! ", CAPTION));
    EXPECT_EQ(messages.back(), PlainBox("Write EEPROM Table Fail!"));
    EXPECT_EQ(std::count(messages.begin(), messages.end(), PlainBox("Write Table OK!")), 0);
}

TEST_F(WriteTableTest, RunsOnAWorkerThreadOfItsOwn)
{
    const Bytes image = CountingBytes(0x01, 200);
    // Starts as Failed, so that Done can only have come from the worker.
    ProcedureResult result = ProcedureResult::Failed;
    std::thread worker([&] { result = Write(TableOf(image)); });
    // The join has to come before the result is read: it orders the worker's assignment ahead of
    // the checks.
    worker.join();
    EXPECT_EQ(result, ProcedureResult::Done);
    EXPECT_EQ(m_chip->Eeprom(0, 200), image);
}

struct CAgreementCase {
    const char* name;
    std::string table;
    ProcedureResult verdict;
    // Also "" for a mismatch whose text depends on the chip's old byte; there the test only asks
    // that both texts agree.
    const char* resultText; // "" on a match
};

// Whatever the table, the check after a write and a later "E2PROM Verify" of
// the same table against the same chip give the same verdict and text.
TEST_F(WriteTableTest, ReadBackAgreesWithVerification)
{
    // A successful write can still fail the check: "A*" is written as A0 and "*5" is not written,
    // yet both count as differences, since only a full pair of stars is passed over.
    const CAgreementCase cases[] = {
        {"PlainBytes", "0102030A", ProcedureResult::Done, ""},
        {"StarPairsPassOver", "01**030A", ProcedureResult::Done, ""},
        {"DigitStarIsADifference", "A*02", ProcedureResult::Mismatch, "Verify Fail! first addr:0000, file:A*, eeprom:A0"},
        {"StarDigitIsADifference", "01*5", ProcedureResult::Mismatch, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case's write, so that bytes left out for a star hold the original
        // pattern again.
        m_chip->SetEeprom(0, m_before);
        ASSERT_EQ(Write(c.table), ProcedureResult::Done);
        m_op.Clear();
        // Filled beforehand to show that a match empties the text and does not just leave it
        // alone.
        std::string afterWrite = "stale";
        const ProcedureResult readBack = VerifyWrittenTable(Context(), c.table, SIZE_4K, afterWrite);
        CVerifyOutcome outcome;
        const ProcedureResult verified =
            VerifyTable(Context(), c.table.data(), static_cast<int>(c.table.size()), SIZE_4K, outcome);
        EXPECT_EQ(readBack, c.verdict);
        EXPECT_EQ(verified, c.verdict);
        if (c.verdict == ProcedureResult::Done) {
            EXPECT_EQ(afterWrite, "");
        } else {
            EXPECT_EQ(afterWrite, outcome.resultText);
            if (*c.resultText != '\0') {
                EXPECT_EQ(afterWrite, c.resultText);
            }
        }
    }
}

TEST_F(WriteTableTest, ReadBackNamesAChangedByte)
{
    const std::string table = "0102**0A";
    ASSERT_EQ(Write(table), ProcedureResult::Done);
    // Changes the byte written as 0A. The star pair before it still takes up an address, so the
    // difference is reported at 0003.
    m_chip->SetEeprom(3, {0x51});
    m_op.Clear();
    std::string result;
    EXPECT_EQ(VerifyWrittenTable(Context(), table, SIZE_4K, result), ProcedureResult::Mismatch);
    EXPECT_EQ(result, "Verify Fail! first addr:0003, file:0A, eeprom:51");
    EXPECT_THAT(Messages(), ElementsAre(WarningBox(result)));
}

TEST_F(WriteTableTest, ReadBackThatFailsSaysSo)
{
    // Nothing is written in this test, so index 0 is the read itself. One of the two data bytes
    // arrives, hence 4 of 5 in the text.
    m_chip->AddFault(FaultOf({"ShortAnswer", SimFault::Kind::ShortData, 0, 1}));
    std::string result;
    EXPECT_EQ(VerifyWrittenTable(Context(), "0102", SIZE_4K, result), ProcedureResult::Failed);
    EXPECT_EQ(result, "Dump table fail!\nThe chip's answer could not be used: the answer was cut short: 4 of the 5 "
                      "bytes expected came: 0E 08 01 29 FC 00 00 00 02 01.");
}

} // namespace
