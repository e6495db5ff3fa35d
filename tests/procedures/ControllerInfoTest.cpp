/*
 * Checks what ReadControllerInfo fills in from the simulated chip, and the functions that turn
 * version numbers, company numbers and address bytes into text. The chip tests get their context
 * from CProcedureTest; the naming tests need no chip.
 */
#include "procedures/ControllerInfo.h"

#include "tests/procedures/CProcedureTest.h"

namespace {

class ControllerInfoTest : public CProcedureTest {};

TEST_F(ControllerInfoTest, TellsTheVersionsTheManufacturerAndTheAddressTheChipGives)
{
    // The lowest address byte is stored first, so the text below lists these six in reverse.
    m_chip->SetEeprom(0, {0xC1, 0xFF, 0xEE, 0x12, 0x34, 0x56});
    CControllerInfo info;
    ASSERT_EQ(ReadControllerInfo(Context(), info), ProcedureResult::Done);
    EXPECT_EQ(info.hciVersion, 6);
    EXPECT_EQ(info.lmpVersion, 6);
    EXPECT_EQ(info.hciRevision, 0);
    EXPECT_EQ(info.lmpSubversion, 0);
    EXPECT_EQ(info.manufacturer, 0xFFFF);
    // The same text as a verification's match shows for these bytes.
    EXPECT_EQ(LsbFirstAddressText(info.address), "56:34:12:EE:FF:C1");
    EXPECT_TRUE(Messages().empty());
    // Only standard commands: the EEPROM is not read for it.
    EXPECT_TRUE(m_chip->Commands().empty());
}

TEST_F(ControllerInfoTest, ALinkThatCannotOpenFailsWithItsMessage)
{
    CControllerInfo info;
    EXPECT_EQ(ReadControllerInfo(ContextWithoutPort(), info), ProcedureResult::Failed);
    // The whole text is compared, so this box has no cause below its first line.
    EXPECT_EQ(LastMessage(), PlainBox("Read controller information fail!"));
}

TEST(ControllerNames, NameTheAssignedNumbersAndNothingElse)
{
    // 15, -1 and 255 are numbers without a name, which give an empty text.
    const struct {
        int version;
        const char* name;
    } versions[] = {{0, "1.0b"}, {3, "2.0"}, {6, "4.0"}, {9, "5.0"}, {12, "5.3"}, {13, "5.4"}, {14, "6.0"},
                    {15, ""},    {-1, ""},   {255, ""}};
    for (const auto& c : versions)
        EXPECT_EQ(CoreVersionName(c.version), c.name) << c.version;

    const struct {
        int id;
        const char* name;
    } companies[] = {{0x0002, "Intel"}, {0x000F, "Broadcom"}, {0x005D, "Realtek"}, {0x0046, "MediaTek"},
                     {0x001D, "Qualcomm"}, {0x0059, "Nordic Semiconductor"}, {0x7777, ""}};
    for (const auto& c : companies)
        EXPECT_EQ(CompanyName(c.id), c.name) << c.id;
}

TEST(ControllerNames, AddressTextShowsBytesNotReadAsDashes)
{
    const std::uint8_t bytes[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    EXPECT_EQ(LsbFirstAddressText(bytes), "06:05:04:03:02:01");
    // The second argument counts the bytes read. They fill the text from the right, so with 2 the
    // bytes 02 and 01 end it and the other four are dashes.
    EXPECT_EQ(LsbFirstAddressText(bytes, 2), "--:--:--:--:02:01");
    EXPECT_EQ(LsbFirstAddressText(bytes, 0), "--:--:--:--:--:--");
}

} // namespace
