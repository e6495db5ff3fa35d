// Each case here waits out a full command time-out; they are separate test
// cases so that they run side by side.
#include <unistd.h>

#include "tests/link/CSimLinkTest.h"

namespace {

class UartLinkTimeout : public CSimLinkTest {
protected:
    void Hit(SimFault::Kind kind, int gapMs = 0, std::vector<int> chunks = {})
    {
        SimFault fault;
        fault.kind = kind;
        fault.commandIndex = 0;
        fault.gapMs = gapMs;
        fault.chunks = std::move(chunks);
        m_chip->AddFault(fault);
    }

    // The next command gets its own answer, not something left from before.
    void ExpectNextReadAnsweredRight(CUartLink& link)
    {
        ASSERT_TRUE(Send(link, ReadCommand(0x0200, 0x20)));
        EXPECT_EQ(Response(), ReadAnswer(0x0200, 0x20));
    }
};

TEST_F(UartLinkTimeout, NoAnswerFailsAndTheNextCommandIsAnsweredRight)
{
    Hit(SimFault::Kind::NoAnswer);
    CUartLink link(m_chip->SlavePath(), 115200, m_op);
    EXPECT_FALSE(Send(link, ReadCommand(0, 0x10)));
    ExpectNextReadAnsweredRight(link);
    EXPECT_TRUE(m_op.Texts().empty());
}

TEST_F(UartLinkTimeout, PartialAnswerIsNotCarriedIntoTheNextCommand)
{
    // Five bytes come in time, the rest 300 ms after the time-out.
    Hit(SimFault::Kind::Split, static_cast<int>(COMMAND_TIMEOUT_MS) + 300, {5});
    CUartLink link(m_chip->SlavePath(), 115200, m_op);
    EXPECT_FALSE(Send(link, ReadCommand(0, 0x10)));
    // Let the rest of the old answer arrive first, with time to spare on a loaded machine.
    usleep(1500 * 1000);
    ExpectNextReadAnsweredRight(link);
}

TEST_F(UartLinkTimeout, LateAnswerToAnEarlierCommandIsPassedOver)
{
    Hit(SimFault::Kind::Late, 2300);
    CUartLink link(m_chip->SlavePath(), 115200, m_op);
    EXPECT_FALSE(Send(link, ReadCommand(0, 0x10)));
    // The late read answer arrives while this write waits for its own.
    const Bytes write = {0x27, 0xFC, 0x05, 0x00, 0x30, 0x02, 0xAB, 0xCD};
    ASSERT_TRUE(Send(link, write));
    EXPECT_EQ(Response(), (Bytes {0x0E, 0x04, 0x01, 0x27, 0xFC, 0x00}));
    EXPECT_EQ(m_chip->Eeprom(0x30, 2), (Bytes {0xAB, 0xCD}));
}

TEST_F(UartLinkTimeout, AnswerEchoingAnotherOpcodeIsPassedOverUntilTheTimeOut)
{
    Hit(SimFault::Kind::WrongEcho);
    CUartLink link(m_chip->SlavePath(), 115200, m_op);
    EXPECT_FALSE(Send(link, ReadCommand(0, 0x10)));
    ExpectNextReadAnsweredRight(link);
}

} // namespace
