/*
 * Runs a CUartLink against a simulated serial chip and checks what goes over the line, how answers
 * are put together and what is left behind afterwards. Each test builds its link on the fixture's
 * chip and operator and queues a fault before the Send that is to meet it. Send leaves the answer
 * in the fixture's response buffer without the leading 0x04, while the trace keeps that indicator.
 * The later tests compare thread and descriptor counts with a baseline, so the baseline has to be
 * taken before the port is opened.
 */
#include <ostream>

#include <unistd.h>

#include "tests/link/CRecordingTrace.h"
#include "tests/link/CSimLinkTest.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/ProcessCounts.h"
#include "tests/support/CaseName.h"

namespace {

class UartLink : public CSimLinkTest {};

TEST_F(UartLink, SendsTheCommandBehindTheIndicatorAndTracesBothPackets)
{
    CRecordingTrace trace;
    CUartLink link(m_chip->SlavePath(), 115200, m_op, &trace);
    const Bytes command = ReadCommand(0x0000, 0x10);
    ASSERT_TRUE(Send(link, command));
    EXPECT_EQ(m_chip->Commands(), std::vector<Bytes> {command});
    EXPECT_EQ(Response(), ReadAnswer(0x0000, 0x10));

    // The connection's first command comes after the one that brings the line in step.
    const auto packets = trace.Packets();
    // Sent and received packets share one list in the order they passed: 0 and 1 are the
    // synchronisation, 2 and 3 the read. This has to be an ASSERT, since the indexing below would
    // otherwise run past the end.
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_FALSE(packets[0].received);
    EXPECT_EQ(packets[0].bytes, (Bytes {0x01, 0x01, 0x10, 0x00}));
    EXPECT_TRUE(packets[1].received);
    // Only the fixed start is compared: indicator, event code, length, packet count, the two echo
    // bytes and the status. Of the 0x0C = 12 parameters, the last 8 are left open.
    EXPECT_EQ(Bytes(packets[1].bytes.begin(), packets[1].bytes.begin() + 7),
              (Bytes {0x04, 0x0E, 0x0C, 0x01, 0x01, 0x10, 0x00}));
    EXPECT_FALSE(packets[2].received);
    // The indicator 0x01, then the opcode with its low byte first, the length 3, two address bytes
    // and the count 0x10.
    EXPECT_EQ(packets[2].bytes, (Bytes {0x01, 0x29, 0xFC, 0x03, 0x00, 0x00, 0x10}));
    EXPECT_TRUE(packets[3].received);
    Bytes event = {0x04};
    const Bytes answer = ReadAnswer(0x0000, 0x10);
    event.insert(event.end(), answer.begin(), answer.end());
    EXPECT_EQ(packets[3].bytes, event);
    // The chip lists standard commands apart from the others, which is why Commands() above holds
    // the read alone.
    EXPECT_EQ(m_chip->StandardCommands(), std::vector<Bytes> {(Bytes {0x01, 0x10, 0x00})});
    EXPECT_TRUE(m_op.Texts().empty());
}

struct LineChunking {
    const char* name;
    std::vector<int> chunks; // empty: byte by byte
    int gapMs;
};

// GoogleTest finds this by argument-dependent lookup and names the case by it instead of dumping
// the struct's bytes.
void PrintTo(const LineChunking& c, std::ostream* os) { *os << c.name; }

class UartLinkChunking : public UartLink, public ::testing::WithParamInterface<LineChunking> {};

TEST_P(UartLinkChunking, AssemblesTheAnswerWhateverTheChunks)
{
    // Both reads start at this address, so a chunk may begin with 0x04 0x0E and still be data. The
    // link has to go by the event's length and not look for an indicator.
    m_chip->SetEeprom(0x0100, Bytes {0x04, 0x0E, 0x01, 0x04, 0x04, 0x04}); // indicator-like data
    SimFault split;
    split.kind = SimFault::Kind::Split;
    split.times = -1;
    split.chunks = GetParam().chunks;
    split.gapMs = GetParam().gapMs;
    m_chip->AddFault(split);
    CUartLink link(m_chip->SlavePath(), 921600, m_op);
    for (const std::uint8_t n : {std::uint8_t {0x10}, std::uint8_t {0x80}}) {
        ASSERT_TRUE(Send(link, ReadCommand(0x0100, n))) << "read of " << int(n);
        EXPECT_EQ(Response(), ReadAnswer(0x0100, n));
    }
}

// The sizes aim at the joints of an event. 1 cuts behind the indicator, 2 and 1 cut inside the
// three header bytes, and 13 is half of the 26 bytes (3 + 7 + 16) that answer a 16-byte read. 1000
// exceeds the longest event, 3 + 255 bytes, so that answer comes whole.
INSTANTIATE_TEST_SUITE_P(Chunkings, UartLinkChunking,
                         ::testing::Values(LineChunking {"IndicatorAlone", {1}, 5},
                                           LineChunking {"HeaderSplit", {2, 1}, 5},
                                           LineChunking {"ByteByByte", {}, 1},
                                           LineChunking {"Halves", {13}, 3},
                                           LineChunking {"OneChunk", {1000}, 0}),
                         CaseName);

TEST_F(UartLink, PassesOverAnAnswerToAnotherCommand)
{
    // A complete answer to a write arrives ahead of the read's own answer.
    SimFault earlier;
    earlier.kind = SimFault::Kind::Garbage;
    // The echo 0x27 0xFC in the fifth and sixth byte is what sets it apart; an answer to the read
    // echoes 0x29 0xFC there.
    earlier.garbage = {0x04, 0x0E, 0x04, 0x01, 0x27, 0xFC, 0x00};
    m_chip->AddFault(earlier);
    CRecordingTrace trace;
    CUartLink link(m_chip->SlavePath(), 115200, m_op, &trace);
    ASSERT_TRUE(Send(link, ReadCommand(0x0020, 8)));
    EXPECT_EQ(Response(), ReadAnswer(0x0020, 8));
    EXPECT_EQ(trace.Packets().size(), 5u); // the synchronisation, the command and both events
}

TEST_F(UartLink, HandsOnAnAnswerWithAFailedStatusAtOnce)
{
    SimFault status;
    status.kind = SimFault::Kind::Status;
    status.value = 0x12;
    m_chip->AddFault(status);
    CUartLink link(m_chip->SlavePath(), 115200, m_op);
    ASSERT_TRUE(Send(link, ReadCommand(0, 4)));
    // Without the indicator the echo starts at index 3 and the status is at index 5, so six bytes
    // are needed. Send succeeds all the same: judging the status is left to the caller.
    ASSERT_GE(m_responseLength, 6);
    EXPECT_EQ(m_response[3], 0x29);
    EXPECT_EQ(m_response[5], 0x12);
}

TEST_F(UartLink, FailsAtOnceOnAnEventTooLongForTheResponseBuffer)
{
    SimFault overLong;
    overLong.kind = SimFault::Kind::Garbage;
    // It names the read it answers, so it is that read's answer, and cannot be kept.
    overLong.garbage = {0x04, 0x0E, 0xFF, 0x01, 0x29, 0xFC, 0x00};
    // Grown to the length its header declares, 3 bytes and 0xFF = 255 parameters. The event is
    // complete, so the failure comes from its size and not from missing bytes.
    overLong.garbage.resize(3 + 255, 0x29);
    m_chip->AddFault(overLong);
    CUartLink link(m_chip->SlavePath(), 115200, m_op);
    // A time-out far above the test's own length shows that it fails at once.
    EXPECT_FALSE(Send(link, ReadCommand(0, 4), 600000));
    // The port stays usable.
    ASSERT_TRUE(Send(link, ReadCommand(0, 4)));
    EXPECT_EQ(Response(), ReadAnswer(0, 4));
}

TEST_F(UartLink, SecondSendReusesThePortAndItsThreads)
{
    // Taken before the link exists, so whatever the fixture already runs cancels out in the
    // comparisons.
    const int threads = SteadyValue(ThreadCount);
    CUartLink link(m_chip->SlavePath(), 115200, m_op);
    ASSERT_TRUE(Send(link, ReadCommand(0, 16)));
    const int openThreads = SteadyValue(ThreadCount);
    const int openDescriptors = SteadyValue(DescriptorCount);
    EXPECT_EQ(openThreads, threads + 1); // the reader
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(Send(link, ReadCommand(static_cast<std::uint16_t>(i * 16), 16)));
    EXPECT_EQ(SettledCount(ThreadCount, openThreads), openThreads);
    EXPECT_EQ(SettledCount(DescriptorCount, openDescriptors), openDescriptors);
    // Open on a link that is already open succeeds; a second reader would show in the thread count
    // that follows.
    EXPECT_TRUE(link.Open({}, 0));
    EXPECT_EQ(SettledCount(ThreadCount, openThreads), openThreads);
}

TEST_F(UartLink, DestroyingTheLinkLeavesNoThreadAndNoDescriptor)
{
    const int threads = SteadyValue(ThreadCount);
    const int descriptors = SteadyValue(DescriptorCount);
    {
        CUartLink link(m_chip->SlavePath(), 115200, m_op);
        ASSERT_TRUE(Send(link, ReadCommand(0, 16)));
        // Shows that the open link does hold descriptors; without this the return to the baseline
        // below would prove nothing.
        EXPECT_GT(DescriptorCount(), descriptors);
    }
    EXPECT_EQ(SettledCount(ThreadCount, threads), threads);
    EXPECT_EQ(SettledCount(DescriptorCount, descriptors), descriptors);
}

TEST_F(UartLink, APortTakenByAnotherLinkCannotBeOpened)
{
    CUartLink first(m_chip->SlavePath(), 115200, m_op);
    ASSERT_TRUE(Send(first, ReadCommand(0, 4)));
    {
        // The second link gets its own operator, so its message can be checked alone and m_op can
        // still be expected empty at the end.
        CCapturedOperator op;
        CUartLink second(m_chip->SlavePath(), 115200, op);
        // The temporary command lives until the whole expression is done, so its pointer holds
        // during the call. 6 is its full length: two opcode bytes, the length and three
        // parameters.
        EXPECT_FALSE(second.Send(ReadCommand(0, 4).data(), 6, m_response, &m_responseLength, COMMAND_TIMEOUT_MS));
        EXPECT_EQ(op.Texts(), std::vector<std::string> {"Open " + m_chip->SlavePath() +
                                                        " Fail!\nDevice or resource busy: another program holds the port"});
    }
    // The first holder is undisturbed, and once it lets go the port is free.
    ASSERT_TRUE(Send(first, ReadCommand(0, 4)));
    first.Close();
    CUartLink third(m_chip->SlavePath(), 115200, m_op);
    EXPECT_TRUE(Send(third, ReadCommand(0, 4)));
    EXPECT_TRUE(m_op.Texts().empty());
}

// Has the link open a fixed path in a temporary folder, so that the same name can lead to the new
// line after a hang-up.
class UartLinkHangUp : public CSimLinkTest {
protected:
    // Reads m_linkPath, so it may only be called once the fixture is fully constructed, not from
    // the base constructor.
    CSimChip::Options ChipOptions() const override
    {
        CSimChip::Options options = CSimLinkTest::ChipOptions();
        options.linkPath = m_linkPath;
        return options;
    }

    // Must stay declared before m_linkPath, which is initialised from it.
    CTempFolder m_folder;
    const std::string m_linkPath = m_folder.Path("port");
};

TEST_F(UartLinkHangUp, DuringACommandClosesThePortAndTheNextCommandReopensIt)
{
    const int threads = SteadyValue(ThreadCount);
    CUartLink link(m_linkPath, 115200, m_op);
    ASSERT_TRUE(Send(link, ReadCommand(0, 4)));
    SimFault hangUp;
    hangUp.kind = SimFault::Kind::HangUp;
    // Commands count from 0 and the synchronisation is left out: the read above was 0, so this
    // hits the next one.
    hangUp.commandIndex = 1;
    m_chip->AddFault(hangUp);
    // Fails when the line drops, not at the end of its time.
    EXPECT_FALSE(Send(link, ReadCommand(0, 4), 600000));
    EXPECT_EQ(m_op.Texts(), std::vector<std::string> {"Error in Communications!"});

    ASSERT_TRUE(Send(link, ReadCommand(0x40, 4)));
    EXPECT_EQ(Response(), ReadAnswer(0x40, 4));
    // Still one thread above the baseline: the reader of the lost line has ended and the reopened
    // port has one of its own.
    EXPECT_EQ(SettledCount(ThreadCount, threads + 1), threads + 1);
}

TEST_F(UartLinkHangUp, BetweenCommandsIsReportedAndTheNextCommandReopens)
{
    CUartLink link(m_linkPath, 115200, m_op);
    // The port is opened by the first Send, so this count, though taken after construction, is
    // that of a closed link.
    const int closedDescriptors = SteadyValue(DescriptorCount);
    ASSERT_TRUE(Send(link, ReadCommand(0, 4)));
    m_chip->HangUp();
    // The reader reports it on its own; the next command then finds the new line.
    const auto texts = SettledValue([this] { return m_op.Texts(); }, [](const auto& t) { return !t.empty(); },
                                    std::chrono::seconds(10));
    EXPECT_EQ(texts, std::vector<std::string> {"Error in Communications!"});
    // The lost port is let go at once, not only at the next command.
    EXPECT_EQ(SettledCount(DescriptorCount, closedDescriptors), closedDescriptors);
    ASSERT_TRUE(Send(link, ReadCommand(0, 4)));
    EXPECT_EQ(Response(), ReadAnswer(0, 4));
    link.Close();
    EXPECT_EQ(SettledCount(DescriptorCount, closedDescriptors), closedDescriptors);
}

} // namespace
