/*
 * Checks ParseFaultText on two tables of texts, one that must parse and one that must be refused.
 * A text is a kind followed by name=value fields parted by colons. Good texts are compared field
 * by field with a SimFault built by MakeFault, and bad ones must return false and fill the error.
 */
#include <gtest/gtest.h>

#include "sim/FaultText.h"
#include "tests/sim/MakeFault.h"

namespace {

struct TextCase {
    const char* text;
    SimFault expected;
};
// GoogleTest calls this to show a failing case by its text instead of its raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.text; }

// Works on its own copy, so a table row can alter a fault inside an expression. A lambda passed
// here must capture nothing, or it would not convert to the function pointer.
SimFault With(SimFault fault, void (*change)(SimFault&))
{
    change(fault);
    return fault;
}

// Fields left out keep their defaults: index and opcode -1 for any, times 1. Numbers may be
// hexadecimal or decimal; 64553 is 0xFC29.
const TextCase GOOD_TEXTS[] = {
    {"status:opcode=0xFC29:value=0x01:times=1", MakeFault(SimFault::Kind::Status, -1, 0xFC29, 1)},
    {"status:index=4:value=0x12",
     With(MakeFault(SimFault::Kind::Status, 4, -1, 1), [](SimFault& f) { f.value = 0x12; })},
    {"noanswer:index=2", MakeFault(SimFault::Kind::NoAnswer, 2, -1, 1)},
    {"noanswer:opcode=64553:times=-1", MakeFault(SimFault::Kind::NoAnswer, -1, 0xFC29, -1)},
    {"echo", MakeFault(SimFault::Kind::WrongEcho, -1, -1, 1)},
    {"event:value=0xFF", With(MakeFault(SimFault::Kind::EventCode, -1, -1, 1), [](SimFault& f) { f.value = 0xFF; })},
    {"short:opcode=0xFC29:data=3",
     With(MakeFault(SimFault::Kind::ShortData, -1, 0xFC29, 1), [](SimFault& f) { f.dataBytes = 3; })},
    {"split:index=0:chunks=1,3:gap=20", With(MakeFault(SimFault::Kind::Split, 0, -1, 1), [](SimFault& f) {
         f.chunks = {1, 3};
         f.gapMs = 20;
     })},
    {"late:index=0:gap=2500", With(MakeFault(SimFault::Kind::Late, 0, -1, 1), [](SimFault& f) { f.gapMs = 2500; })},
    {"garbage:index=0:bytes=FF00AA",
     With(MakeFault(SimFault::Kind::Garbage, 0, -1, 1), [](SimFault& f) { f.garbage = {0xFF, 0x00, 0xAA}; })},
    {"garbage:bytes=04:offset=3", With(MakeFault(SimFault::Kind::Garbage, -1, -1, 1), [](SimFault& f) {
         f.garbage = {0x04};
         f.garbageOffset = 3;
     })},
    {"hangup:index=1", MakeFault(SimFault::Kind::HangUp, 1, -1, 1)},
    {"twice:times=-1:gap=30", With(MakeFault(SimFault::Kind::Twice, -1, -1, -1), [](SimFault& f) { f.gapMs = 30; })},
};

class GoodText : public ::testing::TestWithParam<TextCase> {};

TEST_P(GoodText, ReadsEveryField)
{
    SimFault fault;
    fault.value = 0x77; // must be reset to the default, not kept
    std::string error;
    ASSERT_TRUE(ParseFaultText(GetParam().text, fault, &error)) << error;
    const SimFault& e = GetParam().expected;
    EXPECT_EQ(fault.kind, e.kind);
    EXPECT_EQ(fault.commandIndex, e.commandIndex);
    EXPECT_EQ(fault.opcode, e.opcode);
    EXPECT_EQ(fault.times, e.times);
    EXPECT_EQ(fault.value, e.value);
    EXPECT_EQ(fault.dataBytes, e.dataBytes);
    EXPECT_EQ(fault.chunks, e.chunks);
    EXPECT_EQ(fault.gapMs, e.gapMs);
    EXPECT_EQ(fault.garbage, e.garbage);
    EXPECT_EQ(fault.garbageOffset, e.garbageOffset);
}

INSTANTIATE_TEST_SUITE_P(Texts, GoodText, ::testing::ValuesIn(GOOD_TEXTS));

class BadText : public ::testing::TestWithParam<const char*> {};

TEST_P(BadText, IsRefusedWithAReason)
{
    SimFault fault;
    std::string error;
    EXPECT_FALSE(ParseFaultText(GetParam(), fault, &error));
    EXPECT_FALSE(error.empty());
}

// Several texts sit just past a limit: 256 is one more than a byte holds, 0x10000 one more than a
// 16-bit opcode, and F is half a byte. Others lack a part, such as garbage with no bytes to send.
INSTANTIATE_TEST_SUITE_P(Texts, BadText,
                         ::testing::Values("", "explode", "status:", "status:value", "status:value=256",
                                           "status:colour=1", "status:index=-1", "status:index=1x",
                                           "opcode=0xFC29", "split:chunks=1,,3", "split:chunks=0",
                                           "garbage:index=0", "garbage:bytes=F", "garbage:bytes=GG",
                                           "late:gap=-5", "noanswer:opcode=0x10000"));

} // namespace
