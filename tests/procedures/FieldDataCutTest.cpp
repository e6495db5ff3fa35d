#include <gmock/gmock.h>

#include "procedures/FieldProcedures.h"
#include "tablefile/HexText.h"
#include "tests/procedures/CProcedureTest.h"

using ::testing::ElementsAre;

namespace {

class FieldDataCut : public CProcedureTest {};

// 128 bytes typed as 256 digits: the cut to 255 characters would give an odd
// text, whose leading zero makes 256 digits again, each byte shifted by a digit.
TEST_F(FieldDataCut, WriteOfDigitsPastTheCutIsRefusedNotShifted)
{
    const Bytes bytes = PatternImage(128);
    const Bytes before = m_chip->Eeprom(0x0100, 128);
    EXPECT_EQ(WriteRange(Context(), RangeTarget::Eeprom, "0100", "80", TableOf(bytes)), ProcedureResult::Refused);
    EXPECT_THAT(Messages(), ElementsAre(PlainBox("Length and Data are not match!")));
    EXPECT_EQ(m_chip->CommandCount(), 0u);
    EXPECT_EQ(m_chip->Eeprom(0x0100, 128), before);
}

// What follows the cut without a digit in it takes nothing away.
TEST_F(FieldDataCut, BlanksPastTheCutAreLeftOut)
{
    Bytes bytes = PatternImage(128);
    bytes[0] &= 0x0F; // 255 digits: the leading zero restores the first one
    const std::string text = TableOf(bytes).substr(1) + "   ";
    EXPECT_EQ(WriteRange(Context(), RangeTarget::Eeprom, "0100", "80", text), ProcedureResult::Done);
    EXPECT_EQ(m_chip->Eeprom(0x0100, 128), bytes);
}

} // namespace
