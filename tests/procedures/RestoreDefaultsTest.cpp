/*
 * Runs the restore and clear procedures against a simulated chip and checks the commands it
 * received, the bar, the boxes and the EEPROM left behind. BackDefault and ClearLower3k ask the
 * operator first, so their question box heads the messages; RestoreDefaults is called directly and
 * shows no question. Faults are tied to a command's index, which makes the order of commands part
 * of what the tests fix. A fault, a queued answer or a chip image has to be in place before the
 * procedure is called.
 */
#include <algorithm>

#include <gmock/gmock.h>

#include "link/CommandFailure.h"
#include "procedures/RestoreDefaults.h"
#include "tests/procedures/CProcedureTest.h"
#include "tests/support/CaseName.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

const char* const RESTORE_QUESTION = "All settings you modify will be erased! \nAre you sure?";
const char* const CLEAR_QUESTION = "Clear lower 3K E2PROM! \nAre you sure?";

// Whole commands, compared with the chip's log in this order; the third is expected only when the
// procedure's flag is true.
const Bytes STEP1 = BareCommand(0x2C);
const Bytes STEP2 = BareCommand(0x2B);
const Bytes STEP3 = BareCommand(0x3E);
// Goes out ahead of the clearing writes, so it takes index 0 and write i has index i + 1.
const Bytes PREPARE = BareCommand(0x2D, {0x08});

class RestoreDefaultsTest : public CProcedureTest {
protected:
    // The index counts commands from 0: with 1 the first command succeeds and the second fails.
    void FailCommand(SimFault::Kind kind, int index)
    {
        m_chip->AddFault(FaultOf({"", kind, index}));
    }
};

TEST_F(RestoreDefaultsTest, FiveHundredTwelveSendsTwoStepsAndEndsAt200)
{
    // The pattern goes in before the restore, so the comparison at the end looks at what the steps
    // wrote and not at the chip's starting contents.
    m_chip->SetEeprom(0, PatternImage(1024));
    EXPECT_EQ(BackDefault(Context(), false), ProcedureResult::Done);
    EXPECT_THAT(m_chip->Commands(), ElementsAre(STEP1, STEP2));
    EXPECT_EQ(m_progress.High(), 200);
    EXPECT_THAT(m_progress.Positions(), ElementsAre(0, 100, 200));
    EXPECT_THAT(Messages(), ElementsAre(QuestionBox(RESTORE_QUESTION, "Back Default")));
    const Bytes defaults = CSimChip::DefaultImage();
    // With two steps only the first 512 bytes are held against the default image; the test says
    // nothing of the bytes above.
    EXPECT_EQ(m_chip->Eeprom(0, 512), Bytes(defaults.begin(), defaults.begin() + 512));
}

TEST_F(RestoreDefaultsTest, TenTwentyFourSendsThreeStepsAndEndsAt300)
{
    EXPECT_EQ(BackDefault(Context(), true), ProcedureResult::Done);
    EXPECT_THAT(m_chip->Commands(), ElementsAre(STEP1, STEP2, STEP3));
    EXPECT_EQ(m_progress.Low(), 0);
    EXPECT_EQ(m_progress.High(), 300);
    EXPECT_THAT(m_progress.Positions(), ElementsAre(0, 100, 200, 300));
    // The one box is the question: a successful restore adds no message of its own.
    EXPECT_EQ(m_op.Messages().size(), 1u);
}

struct CStepFailure {
    const char* name;
    bool withThirdStep;
    int failingStep;
    // Where the bar stays, at 100 for each step finished before the failing one: failingStep 2
    // leaves it at 200.
    int position;
};
void PrintTo(const CStepFailure& c, std::ostream* os) { *os << c.name; }

class RestoreStepFailure : public RestoreDefaultsTest, public ::testing::WithParamInterface<CStepFailure> {};

INSTANTIATE_TEST_SUITE_P(Steps, RestoreStepFailure,
                         ::testing::Values(CStepFailure{"FirstOf512", false, 0, 0}, CStepFailure{"SecondOf512", false, 1, 100},
                                           CStepFailure{"SecondOf1024", true, 1, 100},
                                           CStepFailure{"ThirdOf1024", true, 2, 200}),
                         CaseName);

TEST_P(RestoreStepFailure, EndsTheSequenceAndShowsOnlyTheBar)
{
    FailCommand(SimFault::Kind::Status, GetParam().failingStep);
    EXPECT_EQ(RestoreDefaults(Context(), GetParam().withThirdStep), ProcedureResult::Failed);
    // The failing command is counted too: failingStep 1 means two commands, even where a third
    // step was asked for.
    EXPECT_EQ(m_chip->CommandCount(), static_cast<std::size_t>(GetParam().failingStep + 1));
    EXPECT_EQ(m_progress.Pos(), GetParam().position);
    EXPECT_THAT(Messages(), IsEmpty());
}

// No box tells a restore's outcome, but the front end learns why it stopped.
TEST_F(RestoreDefaultsTest, AFailedStepLeavesItsCauseForTheFrontEnd)
{
    FailCommand(SimFault::Kind::Status, 1);
    CCommandFailure failure;
    CProcedureContext ctx = Context();
    // The context holds only a pointer, so the failure object has to outlive the call.
    ctx.failure = &failure;
    EXPECT_EQ(RestoreDefaults(ctx, false), ProcedureResult::Failed);
    EXPECT_EQ(failure.cause, FailureCause::Refused);
    EXPECT_EQ(failure.status, 0x01);
    EXPECT_THAT(Messages(), IsEmpty());
}

TEST_F(RestoreDefaultsTest, SecondStepThatNeverAnswersTimesOutAndSendsNoThird)
{
    // The unanswered command still shows in the chip's log, but the bar does not move for it: it
    // stays at 100 of a range already set to 300.
    FailCommand(SimFault::Kind::NoAnswer, 1);
    EXPECT_EQ(RestoreDefaults(Context(), true), ProcedureResult::Failed);
    EXPECT_THAT(m_chip->Commands(), ElementsAre(STEP1, STEP2));
    EXPECT_EQ(m_progress.Pos(), 100);
    EXPECT_EQ(m_progress.High(), 300);
}

TEST_F(RestoreDefaultsTest, SlowStepWithinItsLongWaitSucceeds)
{
    // Longer than an ordinary command's wait, well inside the restore steps' own.
    m_chip->SetRestoreDelayMs(2500);
    EXPECT_EQ(RestoreDefaults(Context(), false), ProcedureResult::Done);
    EXPECT_EQ(m_progress.Pos(), 200);
}

struct CQuestionCase {
    const char* name;
    // 0 and 1 choose BackDefault without and with the third step, 2 chooses ClearLower3k.
    int button;
};
void PrintTo(const CQuestionCase& c, std::ostream* os) { *os << c.name; }

class AnsweringNo : public RestoreDefaultsTest, public ::testing::WithParamInterface<CQuestionCase> {};

INSTANTIATE_TEST_SUITE_P(Buttons, AnsweringNo,
                         ::testing::Values(CQuestionCase{"BackDefault512", 0}, CQuestionCase{"BackDefault1024", 1},
                                           CQuestionCase{"Clear", 2}),
                         CaseName);

TEST_P(AnsweringNo, SendsNothingAndLeavesTheBarAlone)
{
    m_op.QueueAnswer(false);
    bool confirmed = false;
    // Left without a value here because both branches below assign it before it is read.
    ProcedureResult result;
    std::string question;
    if (GetParam().button == 2) {
        result = ClearLower3k(Context(), [&] { confirmed = true; });
        question = QuestionBox(CLEAR_QUESTION, "Clear E2PROM");
    } else {
        result = BackDefault(Context(), GetParam().button == 1);
        question = QuestionBox(RESTORE_QUESTION, "Back Default");
    }
    EXPECT_EQ(result, ProcedureResult::Declined);
    // Has force only for button 2: BackDefault is given no callback, so there the flag could not
    // change.
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(m_chip->CommandCount(), 0u);
    EXPECT_THAT(m_progress.Positions(), IsEmpty());
    EXPECT_EQ(m_progress.High(), 100); // the capture's initial range, untouched
    EXPECT_THAT(Messages(), ElementsAre(question));
}

// The prepare command, then 64-byte blocks of FF from 0400 upwards. With 48 writes the last starts
// at 0400 + 47 * 64 = 0FC0 and so ends at 0FFF.
std::vector<Bytes> ClearCommands(int writes)
{
    std::vector<Bytes> commands = {PREPARE};
    for (int i = 0; i < writes; ++i)
        commands.push_back(WriteCommand(0x27, static_cast<std::uint16_t>(0x0400 + 64 * i), Bytes(64, 0xFF)));
    return commands;
}

TEST_F(RestoreDefaultsTest, ClearFillsFrom0400To0FFFWithFF)
{
    // Reaches past 0FFF, so that there is a known byte on both sides of the cleared area to check
    // for a write gone too far.
    const Bytes image = PatternImage(0x1100);
    m_chip->SetEeprom(0, image);
    // 99 stands for a callback that never ran; finding 0 afterwards shows that it ran, and before
    // the first command.
    std::size_t commandsAtConfirmation = 99;
    EXPECT_EQ(ClearLower3k(Context(), [&] { commandsAtConfirmation = m_chip->CommandCount(); }), ProcedureResult::Done);
    EXPECT_EQ(commandsAtConfirmation, 0u);
    EXPECT_THAT(m_chip->Commands(), ElementsAreArray(ClearCommands(48)));
    EXPECT_EQ(m_progress.Low(), 1024);
    EXPECT_EQ(m_progress.High(), 4096);
    std::vector<int> positions;
    // The bar moves by chip address: 1024 at the start, then the end of each finished block, up to
    // 4096. That makes 49 positions for 48 writes.
    for (int a = 0x0400; a <= 0x1000; a += 64)
        positions.push_back(a);
    EXPECT_THAT(m_progress.Positions(), ElementsAreArray(positions));
    EXPECT_THAT(Messages(), ElementsAre(QuestionBox(CLEAR_QUESTION, "Clear E2PROM"), PlainBox("Clear lower 3K EEPROM OK!")));
    EXPECT_EQ(m_chip->Eeprom(0x0400, 3072), Bytes(3072, 0xFF));
    EXPECT_EQ(m_chip->Eeprom(0x03FF, 1)[0], image[0x03FF]);
    EXPECT_EQ(m_chip->Eeprom(0x1000, 1)[0], image[0x1000]);
}

TEST_F(RestoreDefaultsTest, FailedPrepareIsIgnored)
{
    // Index 0 is the prepare command. Its failure does not end the clearing: all 48 writes follow,
    // 49 commands in all.
    FailCommand(SimFault::Kind::Status, 0);
    EXPECT_EQ(ClearLower3k(Context(), {}), ProcedureResult::Done);
    EXPECT_EQ(m_chip->CommandCount(), 49u);
    EXPECT_EQ(LastMessage(), PlainBox("Clear lower 3K EEPROM OK!"));
}

class ClearFailure : public RestoreDefaultsTest, public ::testing::WithParamInterface<CFaultCase> {};

// The 1 skips the prepare command: 0x0400 bytes lie before 0800, which is 16 blocks, so the write
// at 0800 has index 17.
constexpr int WRITE_AT_0800 = 1 + (0x0800 - 0x0400) / 64;

INSTANTIATE_TEST_SUITE_P(Faults, ClearFailure,
                         ::testing::Values(CFaultCase{"NonZeroStatus", SimFault::Kind::Status, WRITE_AT_0800},
                                           CFaultCase{"HangUp", SimFault::Kind::HangUp, WRITE_AT_0800}),
                         CaseName);

TEST_P(ClearFailure, WriteFailingAt0800StopsThereWithItsMessage)
{
    const Bytes image = PatternImage(0x1000);
    m_chip->SetEeprom(0, image);
    m_chip->AddFault(FaultOf(GetParam()));
    EXPECT_EQ(ClearLower3k(Context(), {}), ProcedureResult::Failed);
    // The prepare, 16 good writes and the failed one; the bar stays at 2048, the address of the
    // block that failed.
    EXPECT_EQ(m_chip->CommandCount(), 18u);
    EXPECT_EQ(m_progress.Pos(), 2048);
    const auto messages = Headlines();
    EXPECT_EQ(messages.back(), PlainBox("Clear EEPROM Fail!"));
    EXPECT_EQ(std::count(messages.begin(), messages.end(), PlainBox("Clear lower 3K EEPROM OK!")), 0);
    // The blocks before the failure stay cleared, as nothing is rolled back, and from 0800 on the
    // old image is intact.
    EXPECT_EQ(m_chip->Eeprom(0x0400, 0x0400), Bytes(0x0400, 0xFF));
    EXPECT_EQ(m_chip->Eeprom(0x0800, 0x0800), Bytes(image.begin() + 0x0800, image.end()));
}

TEST_F(RestoreDefaultsTest, PortThatCannotOpenIsReportedAtEveryCommand)
{
    EXPECT_EQ(ClearLower3k(ContextWithoutPort(), {}), ProcedureResult::Failed);
    const auto messages = m_op.Messages();
    // The question, a warning for the prepare, a warning for the first write and the closing
    // failure box. The ignored prepare is why the port is tried a second time.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1].kind, MessageKind::Warning); // at the prepare
    EXPECT_EQ(messages[2].kind, MessageKind::Warning); // at the first write
    EXPECT_EQ(Headlines().back(), PlainBox("Clear EEPROM Fail!"));
    EXPECT_EQ(m_progress.Pos(), 1024);
}

} // namespace
