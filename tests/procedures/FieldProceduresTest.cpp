/*
 * Checks reading, writing and verifying a range of EEPROM or chip memory from the hex text of
 * input fields, and changing the device name. CTargetCase holds what differs between the two
 * targets, so the same tests run for both. A test sets the chip's bytes or a fault, calls a
 * procedure, then compares its result, the commands the chip received and the messages shown. A
 * fault acts on the command index it names, so it is added before the call.
 */
#include <algorithm>

#include <gmock/gmock.h>

#include "procedures/FieldProcedures.h"
#include "tests/procedures/CProcedureTest.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

struct CTargetCase {
    RangeTarget target;
    std::uint8_t readOcf;
    std::uint8_t writeOcf;
    const char* readFail;
    const char* writeOk;
    const char* writeFail;
};
const char* TargetName(const CTargetCase& c) { return c.target == RangeTarget::Eeprom ? "Eeprom" : "Memory"; }
void PrintTo(const CTargetCase& c, std::ostream* os) { *os << TargetName(c); }

// With the fixed high byte 0xFC, 0x29 becomes the opcode 0xFC29. The texts are compared letter for
// letter, including the capital in "Fail!" for writes.
const CTargetCase TARGETS[] = {
    {RangeTarget::Eeprom, 0x29, 0x27, "Read EEPROM fail!", "Write EEPROM OK!", "Write EEPROM Fail!"},
    {RangeTarget::Memory, 0x09, 0x0A, "Read Xmemory fail!", "Write Xmemory OK!", "Write Xmemory Fail!"},
};

class FieldProcedures : public CProcedureTest, public ::testing::WithParamInterface<CTargetCase> {
protected:
    void Store(std::size_t address, const Bytes& bytes)
    {
        if (GetParam().target == RangeTarget::Eeprom)
            m_chip->SetEeprom(address, bytes);
        else
            m_chip->SetMemory(address, bytes);
    }
    Bytes Stored(std::size_t address, std::size_t n) const
    {
        return GetParam().target == RangeTarget::Eeprom ? m_chip->Eeprom(address, n) : m_chip->Memory(address, n);
    }
};

INSTANTIATE_TEST_SUITE_P(Targets, FieldProcedures, ::testing::ValuesIn(TARGETS),
                         [](const auto& info) { return TargetName(info.param); });

TEST_P(FieldProcedures, ReadShowsTheBytesAsHexAndSendsOneCommand)
{
    Store(0x0010, {0x01, 0x02, 0x0A, 0xFF});
    // An old text shows that the read replaces the field and does not append to it.
    std::string data = "OLD";
    EXPECT_EQ(ReadRange(Context(), GetParam().target, "0010", "04", data), ProcedureResult::Done);
    EXPECT_EQ(data, "01020AFF");
    EXPECT_THAT(m_chip->Commands(), ElementsAre(ReadCommand(GetParam().readOcf, 0x0010, 4)));
    EXPECT_THAT(Messages(), IsEmpty());
}

TEST_P(FieldProcedures, ReadOfLengthZeroEmptiesTheField)
{
    std::string data = "ABCD";
    EXPECT_EQ(ReadRange(Context(), GetParam().target, "1234", "00", data), ProcedureResult::Done);
    EXPECT_EQ(data, "");
    EXPECT_THAT(m_chip->Commands(), ElementsAre(ReadCommand(GetParam().readOcf, 0x1234, 0)));
}

TEST_P(FieldProcedures, ReadTakesOnlyTheFieldWidths)
{
    Store(0x1234, {0xAB});
    std::string data;
    // Four address characters and two length characters are read, as the fields hold.
    EXPECT_EQ(ReadRange(Context(), GetParam().target, "12345", "012", data), ProcedureResult::Done);
    // "12345" is cut to "1234" and "012" to "01", so one byte is read at 0x1234. Uncut, "012"
    // would ask for 18 bytes.
    EXPECT_THAT(m_chip->Commands(), ElementsAre(ReadCommand(GetParam().readOcf, 0x1234, 1)));
    EXPECT_EQ(data, "AB");
}

// A fault on the first command.
SimFault Fault(SimFault::Kind kind, int dataBytes = 0)
{
    return FaultOf({"", kind, 0, dataBytes});
}

// Pairs each target with each fault, which makes eight tests with names such as EepromHangUp.
class FieldReadFailure : public CProcedureTest, public ::testing::WithParamInterface<std::tuple<CTargetCase, CFaultCase>> {};

const CFaultCase READ_FAULTS[] = {
    {"NonZeroStatus", SimFault::Kind::Status, 0},
    {"WrongEcho", SimFault::Kind::WrongEcho, 0},
    {"FewerDataBytesThanAsked", SimFault::Kind::ShortData, 0, 3},
    {"HangUp", SimFault::Kind::HangUp, 0},
};

INSTANTIATE_TEST_SUITE_P(Faults, FieldReadFailure, ::testing::Combine(::testing::ValuesIn(TARGETS), ::testing::ValuesIn(READ_FAULTS)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).target == RangeTarget::Eeprom ? "Eeprom" : "Memory") +
                                    std::get<1>(info.param).name;
                         });

TEST_P(FieldReadFailure, KeepsTheOldTextAndSaysSoLast)
{
    const auto& [target, fault] = GetParam();
    // Both stores get the bytes, so whichever target is read would have data to show if the fault
    // did not stop it.
    m_chip->SetEeprom(0x0020, {1, 2, 3, 4});
    m_chip->SetMemory(0x0020, {1, 2, 3, 4});
    m_chip->AddFault(FaultOf(fault));
    std::string data = "KEEP";
    EXPECT_EQ(ReadRange(Context(), target.target, "0020", "04", data), ProcedureResult::Failed);
    EXPECT_EQ(data, "KEEP");
    // A link may report its own trouble first; the procedure's box comes last, once, and says why below.
    const auto messages = Headlines();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), PlainBox(target.readFail));
    EXPECT_EQ(std::count(messages.begin(), messages.end(), PlainBox(target.readFail)), 1);
    // Longer than the first line and its line feed, so some cause must follow.
    EXPECT_GT(m_op.Messages().back().text.size(), std::string(target.readFail).size() + 1);
}

class FieldEdges : public CProcedureTest {};

TEST_F(FieldEdges, ReadThatTimesOutFails)
{
    // The box appears after the 2.0 s wait it speaks of, so this test takes about that long.
    m_chip->AddFault(Fault(SimFault::Kind::NoAnswer));
    std::string data = "KEEP";
    EXPECT_EQ(ReadRange(Context(), RangeTarget::Eeprom, "0000", "10", data), ProcedureResult::Failed);
    EXPECT_EQ(data, "KEEP");
    EXPECT_THAT(Messages(), ElementsAre(PlainBox(WithCause(
                                "Read EEPROM fail!", "No answer from the chip within 2.0 s. Check the port, the speed, "
                                                     "the chip's power and wiring, and that no other program uses the port."))));
}

TEST_F(FieldEdges, ReadLongerThanAnEventCarriesFails)
{
    // 249 data bytes and the three echo bytes would need more than one event holds.
    std::string data = "KEEP";
    // 0xF9 is 249. The length is sent as typed and the chip refuses it, which the status in the
    // message shows.
    EXPECT_EQ(ReadRange(Context(), RangeTarget::Eeprom, "0000", "F9", data), ProcedureResult::Failed);
    EXPECT_EQ(data, "KEEP");
    EXPECT_EQ(LastMessage(),
              PlainBox(WithCause("Read EEPROM fail!",
                                 "The chip refused the command: status 0x12 (Invalid HCI Command Parameters).")));
}

TEST_F(FieldEdges, PortThatCannotOpenIsReportedByTheLinkFirst)
{
    std::string data = "KEEP";
    EXPECT_EQ(ReadRange(ContextWithoutPort(), RangeTarget::Eeprom, "0000", "01", data), ProcedureResult::Failed);
    const auto messages = Messages();
    // Exactly two boxes, the link's warning and then the procedure's; the indexes below rely on
    // it.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(m_op.Messages()[0].kind, MessageKind::Warning);
    // Why, with the platform's own words for it.
    EXPECT_EQ(messages[1].rfind(PlainBox(WithCause("Read EEPROM fail!", "The port could not be opened: "
                                                                        "/dev/talvik-no-such-port")),
                                0),
              0u)
        << messages[1];
    EXPECT_EQ(data, "KEEP");
}

// One write: the text of the length field, that of the data field, and the bytes expected on the
// chip. written has no meaning when sent is false.
struct CWriteCase {
    const char* name;
    const char* length;
    std::string data;
    bool sent;
    Bytes written;
};

// Globals of one file are built in the order they stand, so this and BYTES_FROM_255 must stay
// above WRITE_CASES, which copies them.
const std::string DIGITS_255 = std::string(255, '7');
const Bytes BYTES_FROM_255 = [] {
    Bytes bytes(128, 0x77);
    bytes[0] = 0x07; // the odd count gets a leading zero
    return bytes;
}();

// An odd count of digits gets its leading zero first, and the result must then be twice the hex
// length. "abc" becomes 0A BC, which fits length 02 and not 01. Length 81 is 129 bytes and needs
// 258 digits, more than the 255 characters taken. Digits past that cut are refused and not
// dropped, even where the first 255 alone would match 80.
const CWriteCase WRITE_CASES[] = {
    {"OddDigitsGetALeadingZero", "02", "abc", true, {0x0A, 0xBC}},
    {"DigitCountNotTwiceTheLength", "01", "abc", false, {}},
    {"EmptyWriteOfZeroBytes", "00", "", true, {}},
    {"LengthEightyWith255Digits", "80", DIGITS_255, true, BYTES_FROM_255},
    {"DigitsPastThe255thCharacterAreRefused", "80", DIGITS_255 + "1234", false, {}},
    {"LengthAboveEightyNeverMatches", "81", DIGITS_255, false, {}},
    {"DataWithoutLength", "00", "12", false, {}},
};

// Inherits Store and Stored. As a suite of its own it needs its own instantiation, and the read
// tests above are not run again.
class FieldWrite : public FieldProcedures {};
INSTANTIATE_TEST_SUITE_P(Targets, FieldWrite, ::testing::ValuesIn(TARGETS),
                         [](const auto& info) { return TargetName(info.param); });

TEST_P(FieldWrite, SendsExactlyTheDigitsOrRefuses)
{
    for (const auto& c : WRITE_CASES) {
        SCOPED_TRACE(c.name);
        // One chip and one operator serve all the cases, so what the case before left must go
        // first.
        m_chip->ClearCommands();
        m_op.Clear();
        const auto result = WriteRange(Context(), GetParam().target, "0040", c.length, c.data);
        if (!c.sent) {
            EXPECT_EQ(result, ProcedureResult::Refused);
            EXPECT_THAT(Messages(), ElementsAre(PlainBox("Length and Data are not match!")));
            EXPECT_EQ(m_chip->CommandCount(), 0u);
            continue;
        }
        EXPECT_EQ(result, ProcedureResult::Done);
        EXPECT_THAT(Messages(), ElementsAre(PlainBox(GetParam().writeOk)));
        EXPECT_THAT(m_chip->Commands(), ElementsAre(WriteCommand(GetParam().writeOcf, 0x0040, c.written)));
        EXPECT_EQ(Stored(0x0040, c.written.size()), c.written);
    }
}

TEST_P(FieldWrite, FailureComesInAnErrorBox)
{
    m_chip->AddFault(Fault(SimFault::Kind::Status));
    EXPECT_EQ(WriteRange(Context(), GetParam().target, "0040", "01", "5A"), ProcedureResult::Failed);
    // A failed write shows an error box with the caption "error", where a failed read shows a
    // plain one.
    EXPECT_THAT(Messages(), ElementsAre(ErrorBox(WithCause(GetParam().writeFail, REFUSED_UNKNOWN))));
}

TEST_P(FieldWrite, RefusalOpensNoConnection)
{
    // The port cannot be opened, yet no link message appears: nothing was created.
    EXPECT_EQ(WriteRange(ContextWithoutPort(), GetParam().target, "0000", "02", "1"), ProcedureResult::Refused);
    EXPECT_THAT(Messages(), ElementsAre(PlainBox("Length and Data are not match!")));
}

TEST_P(FieldWrite, VerifyRangeReadsBackAndNamesTheFirstDifference)
{
    ASSERT_EQ(WriteRange(Context(), GetParam().target, "0100", "03", "A1B2C3"), ProcedureResult::Done);
    // Drops the write's success box, and the next line its command, so that what follows counts
    // the verification alone.
    m_op.Clear();
    m_chip->ClearCommands();
    EXPECT_EQ(VerifyRange(Context(), GetParam().target, "0100", "03", "A1B2C3"), ProcedureResult::Done);
    EXPECT_THAT(m_chip->Commands(), ElementsAre(ReadCommand(GetParam().readOcf, 0x0100, 3)));
    EXPECT_THAT(Messages(), IsEmpty());

    // Changes the second byte alone, so the first difference is at 0x0100 + 1, where B2 was
    // expected. The message says "eeprom" for both targets.
    Store(0x0101, {0x00});
    EXPECT_EQ(VerifyRange(Context(), GetParam().target, "0100", "03", "A1B2C3"), ProcedureResult::Mismatch);
    EXPECT_THAT(Messages(), ElementsAre(WarningBox("Verify Fail! first addr:0101, file:B2, eeprom:00")));
}

TEST_P(FieldWrite, VerifyRangeOfAFailedReadSaysTheReadFailed)
{
    // The answer carries one data byte of two. With the three echo bytes that makes 4 of 5, and
    // the 0x08 in the raw event counts them with the packet count, the opcode and the status: 4 +
    // 1 + 2 + 1.
    m_chip->AddFault(Fault(SimFault::Kind::ShortData, 1));
    EXPECT_EQ(VerifyRange(Context(), GetParam().target, "0100", "02", "A1B2"), ProcedureResult::Failed);
    EXPECT_THAT(Headlines(), ElementsAre(PlainBox(GetParam().readFail)));
    EXPECT_NE(LastMessage().find("cut short: 4 of the 5 bytes expected came: 0E 08 01"), std::string::npos);
}

struct CNameCase {
    const char* name;
    std::string text;
    Bytes written;
};

// Pads with zeros to 16 bytes; a text of exactly 16 characters has no zero after it.
Bytes NameBytes(const std::string& text)
{
    Bytes bytes(text.begin(), text.end());
    bytes.resize(16, 0x00);
    return bytes;
}

class ChangeNameTest : public CProcedureTest {};

TEST_F(ChangeNameTest, WritesSixteenBytesAtTheNameAddress)
{
    const CNameCase cases[] = {
        {"ShortNameIsZeroPadded", "ABC", NameBytes("ABC")},
        {"FullNameHasNoTerminator", "0123456789ABCDEF", NameBytes("0123456789ABCDEF")},
        {"LongerTextIsCut", "0123456789ABCDEFXYZ", NameBytes("0123456789ABCDEF")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_chip->ClearCommands();
        m_op.Clear();
        EXPECT_EQ(ChangeName(Context(), c.text), ProcedureResult::Done);
        // All 16 bytes are sent even for "ABC", so no end of a longer earlier name remains.
        EXPECT_THAT(m_chip->Commands(), ElementsAre(WriteCommand(0x27, 0x000B, c.written)));
        EXPECT_EQ(m_chip->Eeprom(0x000B, 16), c.written);
        EXPECT_THAT(Messages(), ElementsAre(PlainBox("Change device name OK!")));
    }
}

TEST_F(ChangeNameTest, EmptyFieldSendsNothing)
{
    // With this port an attempt to connect would add the link's warning, so the single box shows
    // that none was made.
    EXPECT_EQ(ChangeName(ContextWithoutPort(), ""), ProcedureResult::Refused);
    EXPECT_THAT(Messages(), ElementsAre(PlainBox("Please input the device name")));
    EXPECT_EQ(m_chip->CommandCount(), 0u);
}

TEST_F(ChangeNameTest, FailureComesInAPlainBox)
{
    m_chip->AddFault(Fault(SimFault::Kind::Status));
    EXPECT_EQ(ChangeName(Context(), "ZORV HS"), ProcedureResult::Failed);
    EXPECT_THAT(Messages(), ElementsAre(PlainBox(WithCause("Change device name fail!", REFUSED_UNKNOWN))));
}

} // namespace
