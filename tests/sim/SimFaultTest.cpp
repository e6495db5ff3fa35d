/*
 * Checks how a fault queued with AddFault changes what the line carries, and whether the command
 * behind it is still carried out. The helpers build faults for the command with index 0 and derive
 * the expected bytes from a good answer. Two tables drive the parameterised tests: one plays a
 * fault on a single command and then expects a good answer, the other finds which commands of a
 * fixed row a fault hits.
 */
#include "tests/sim/SimChipFixture.h"

#include <functional>

#include "tests/sim/MakeFault.h"
#include "tests/support/CaseName.h"

namespace {

// These two stay above the tables that use them, since objects in one file are initialised in the
// order they are defined.
const Bytes READ = ReadCommand(OP_READ_EEPROM, 0x0000, 8);
const Bytes GOOD_READ = ReadAnswer(OP_READ_EEPROM, 0x0000, DefaultBytes(0, 8));

struct FaultCase {
    const char* name;
    SimFault fault;
    Bytes command;
    Bytes received;     // exactly what the line carries for the command
    int noEarlierMs = 0; // the last byte comes no sooner than this
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// A fault with a value byte (Status, EventCode) for the first command.
SimFault WithValue(SimFault::Kind kind, std::uint8_t value)
{
    SimFault fault = MakeFault(kind, 0);
    fault.value = value;
    return fault;
}

SimFault Status(std::uint8_t value)
{
    return WithValue(SimFault::Kind::Status, value);
}

SimFault ShortData(int n)
{
    SimFault fault = MakeFault(SimFault::Kind::ShortData, 0);
    fault.dataBytes = n;
    return fault;
}

SimFault Split(std::vector<int> chunks, int gapMs)
{
    SimFault fault = MakeFault(SimFault::Kind::Split, 0);
    fault.chunks = std::move(chunks);
    fault.gapMs = gapMs;
    return fault;
}

SimFault Late(int gapMs)
{
    SimFault fault = MakeFault(SimFault::Kind::Late, 0);
    fault.gapMs = gapMs;
    return fault;
}

SimFault Garbage(Bytes bytes, int offset)
{
    SimFault fault = MakeFault(SimFault::Kind::Garbage, 0);
    fault.garbage = std::move(bytes);
    fault.garbageOffset = offset;
    return fault;
}

Bytes With(Bytes bytes, std::size_t at, const Bytes& inserted)
{
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    return bytes;
}

Bytes WithByte(Bytes bytes, std::size_t at, std::uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

// Offsets in GOOD_READ: 0 indicator, 1 event code, 2 L, 4 opcode low, 10 first data byte.
// ShortData(3) keeps 10 + 3 bytes and L becomes 7 + 3 = 10, while n still says 8. Split({1, 3},
// 40) sends 1, 3 and the remaining 14 bytes, so two gaps make 80 ms. An empty chunk list sends
// single bytes: 18 bytes have 17 gaps of 2 ms, 34 ms.
const FaultCase FAULT_CASES[] = {
    {"NoAnswer", MakeFault(SimFault::Kind::NoAnswer, 0), READ, {}},
    {"Status", Status(0x0C), READ, MakeAnswer(OP_READ_EEPROM, 0x0C)},
    {"WrongEcho", MakeFault(SimFault::Kind::WrongEcho, 0), READ, WithByte(GOOD_READ, 4, 0x2A)},
    {"EventCode", WithValue(SimFault::Kind::EventCode, 0xFF), READ, WithByte(GOOD_READ, 1, 0xFF)},
    {"ShortData", ShortData(3),
     READ, WithByte(Bytes(GOOD_READ.begin(), GOOD_READ.begin() + 10 + 3), 2, 10)},
    {"ShortDataOfNothing", ShortData(0), READ, WithByte(Bytes(GOOD_READ.begin(), GOOD_READ.begin() + 10), 2, 7)},
    {"ShortDataLeavesAWriteAlone", ShortData(0), WriteCommand(OP_WRITE_EEPROM, 0x100, {1}),
     MakeAnswer(OP_WRITE_EEPROM, 0)},
    {"SplitIndicatorAlone", Split({1, 3}, 40), READ, GOOD_READ, 80},
    {"SplitByteByByte", Split({}, 2), READ, GOOD_READ, 2 * static_cast<int>(GOOD_READ.size() - 1)},
    {"Late", Late(150), READ, GOOD_READ, 150},
    {"GarbageBefore", Garbage({0xFF, 0x00, 0xAA}, -1), READ, With(GOOD_READ, 0, {0xFF, 0x00, 0xAA})},
    {"GarbageInside", Garbage({0x04, 0x0E}, 3), READ, With(GOOD_READ, 3, {0x04, 0x0E})},
};

class FaultTest : public SimChipTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, PlaysTheFaultThenAnswersWell)
{
    const FaultCase& c = GetParam();
    Chip().AddFault(c.fault);
    const auto start = CRawClient::Clock::now();
    ASSERT_TRUE(Client().SendCommand(c.command));
    // No expected bytes means silence, checked by waiting 300 ms for a single byte.
    if (c.received.empty()) {
        EXPECT_TRUE(Client().Read(1, 300).empty());
    } else {
        EXPECT_EQ(Client().Read(c.received.size(), c.noEarlierMs + 2000), c.received);
        EXPECT_GE(MsSince(start, Client().LastByteTime()), c.noEarlierMs);
    }

    // The fault was played once; the next command is answered well (a stray
    // byte of the faulty answer would show here).
    EXPECT_EQ(Client().Exchange(READ), GOOD_READ);
    EXPECT_EQ(Chip().CommandCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultTest, ::testing::ValuesIn(FAULT_CASES),
                         CaseName);

TEST_F(SimChipTest, RefusedCommandIsNotCarriedOut)
{
    // The Status fault replaces the work as well as the answer, so 0x0040 keeps its default 0x40.
    Chip().AddFault(Status(0x03));
    EXPECT_EQ(Client().Exchange(WriteCommand(OP_WRITE_EEPROM, 0x0040, {0x99})), MakeAnswer(OP_WRITE_EEPROM, 0x03));
    EXPECT_EQ(Chip().Eeprom(0x0040, 1), DefaultBytes(0x0040, 1));
}

TEST_F(SimChipTest, UnansweredCommandIsStillCarriedOut)
{
    Chip().AddFault(MakeFault(SimFault::Kind::NoAnswer, 0));
    ASSERT_TRUE(Client().SendCommand(WriteCommand(OP_WRITE_EEPROM, 0x0040, {0x99})));
    // The wait checks the silence and also gives the chip time to store the byte before it is
    // looked at.
    EXPECT_TRUE(Client().Read(1, 300).empty());
    EXPECT_EQ(Chip().Eeprom(0x0040, 1), Bytes{0x99});
}

TEST_F(SimChipTest, HangUpFaultClosesTheLineInsteadOfAnswering)
{
    Chip().AddFault(MakeFault(SimFault::Kind::HangUp, 1));
    const std::string firstPath = Chip().SlavePath();
    EXPECT_EQ(Client().Exchange(READ), GOOD_READ);
    ASSERT_TRUE(Client().SendCommand(READ));
    EXPECT_TRUE(Client().WaitHangUp(2000));
    EXPECT_EQ(Chip().CommandCount(), 2u);
    EXPECT_NE(Chip().SlavePath(), firstPath);

    // The hang-up moved the chip to a new port. The fault was good for one time, so this read is
    // answered.
    Reconnect(Chip().SlavePath());
    ASSERT_TRUE(Client().IsOpen());
    EXPECT_EQ(Client().Exchange(READ), GOOD_READ);
}

struct MatchCase {
    const char* name;
    SimFault fault;
    std::vector<bool> hit; // for each of: read, write, read, read, write
};
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

// The index counts every command, of whatever opcode. With index and opcode both set, both must
// fit: command 1 is a write, so a fault for reads at index 1 hits nothing. times counts hits, not
// commands passed over: with 2, reads 0 and 2 fail and read 3 is answered.
const MatchCase MATCH_CASES[] = {
    {"ByIndex", MakeFault(SimFault::Kind::Status, 2), {false, false, true, false, false}},
    {"ByIndexAndOpcodeBoth", MakeFault(SimFault::Kind::Status, 1, OP_READ_EEPROM), {false, false, false, false, false}},
    {"ByOpcodeOnce", MakeFault(SimFault::Kind::Status, -1, OP_WRITE_EEPROM), {false, true, false, false, false}},
    {"ByOpcodeTwice", MakeFault(SimFault::Kind::Status, -1, OP_READ_EEPROM, 2), {true, false, true, false, false}},
    {"ByOpcodeAlways", MakeFault(SimFault::Kind::Status, -1, OP_READ_EEPROM, -1), {true, false, true, true, false}},
    {"AnyCommandAlways", MakeFault(SimFault::Kind::Status, -1, -1, -1), {true, true, true, true, true}},
    {"NeverWithTimesZero", MakeFault(SimFault::Kind::Status, -1, -1, 0), {false, false, false, false, false}},
};

class FaultMatchTest : public SimChipTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(FaultMatchTest, HitsTheChosenCommands)
{
    Chip().AddFault(GetParam().fault);
    const Bytes write = WriteCommand(OP_WRITE_EEPROM, 0x0100, {0x01});
    const std::vector<Bytes> commands = {READ, write, READ, READ, write};
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::uint16_t opcode = static_cast<std::uint16_t>(commands[i][0] | (commands[i][1] << 8));
        const Bytes good = commands[i] == READ ? GOOD_READ : MakeAnswer(OP_WRITE_EEPROM, 0);
        // MakeFault sets no value, so the refusal carries the default status 0x01.
        const Bytes failed = MakeAnswer(opcode, 0x01);
        EXPECT_EQ(Client().Exchange(commands[i]), GetParam().hit[i] ? failed : good) << "command " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Matching, FaultMatchTest, ::testing::ValuesIn(MATCH_CASES),
                         CaseName);

TEST_F(SimChipTest, IndexCountsFromClearCommands)
{
    Client().Exchange(READ);
    // Numbering starts again here; without it the next read would be command 1 and the fault for
    // index 0 would miss it.
    Chip().ClearCommands();
    Chip().AddFault(MakeFault(SimFault::Kind::Status, 0));
    EXPECT_EQ(Client().Exchange(READ), MakeAnswer(OP_READ_EEPROM, 0x01));
}

TEST_F(SimChipTest, FaultsCombineOnOneCommand)
{
    Chip().AddFault(MakeFault(SimFault::Kind::WrongEcho, 0));
    // Splitting changes only the timing, so the bytes read are those of the wrong echo alone.
    Chip().AddFault(Split({1}, 5));
    EXPECT_EQ(Client().Exchange(READ), WithByte(GOOD_READ, 4, 0x2A));
}

TEST_F(SimChipTest, ClearedFaultsAreNotPlayed)
{
    // times -1 on any command would silence the line for good, so one good answer shows that the
    // fault is gone.
    Chip().AddFault(MakeFault(SimFault::Kind::NoAnswer, -1, -1, -1));
    Chip().ClearFaults();
    EXPECT_EQ(Client().Exchange(READ), GOOD_READ);
}

} // namespace
