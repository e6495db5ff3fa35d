#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include "link/CPacketTrace.h"
#include "link/CUsbLink.h"
#include "tests/support/ProcessCounts.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/usb/CFakeHciControllers.h"
#include "tests/support/CaseName.h"

namespace {

const Bytes READ_COMMAND = {0x29, 0xFC, 0x03, 0x00, 0x00, 0x10};
const Bytes STEP1_COMMAND = {0x2C, 0xFC, 0x00};

// The answer to a read of 0x10 bytes: 0E 17 01 29 FC 00 and 19 bytes.
Bytes ReadAnswer(std::uint8_t first = 0xA0)
{
    Bytes data;
    for (int i = 0; i < 19; ++i)
        data.push_back(static_cast<std::uint8_t>(first + i));
    return CompleteEvent(0xFC29, data);
}

Bytes Packet(std::uint8_t type, const Bytes& command)
{
    Bytes packet = {type};
    packet.insert(packet.end(), command.begin(), command.end());
    return packet;
}

// A script that answers every packet with the same reads.
CFakeController::Script Always(std::vector<Bytes> reads)
{
    return [reads](const Bytes&, CFakeController&) { return reads; };
}

class UsbLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A sanitizer's runtime starts a thread of its own with the program's
        // first one: let that happen before counting.
        std::thread([] {}).join();
        m_threads = SteadyValue(ThreadCount);
        m_descriptors = SteadyValue(DescriptorCount);
        m_set->present = {0};
        m_set->script = AnswerEachCommand;
    }

    std::unique_ptr<CUsbLink> MakeLink(CPacketTrace* trace = nullptr)
    {
        return std::make_unique<CUsbLink>(m_op, trace, std::make_unique<CFakeProvider>(m_set));
    }

    bool Send(CUsbLink& link, const Bytes& command, std::uint32_t timeoutMs = 2000)
    {
        m_length = -1;
        return link.Send(command.data(), static_cast<int>(command.size()), m_response.data(), &m_length, timeoutMs);
    }

    Bytes Response() const
    {
        return Bytes(m_response.begin(), m_response.begin() + std::clamp(m_length, 0, RESPONSE_BUFFER_SIZE));
    }

    // A link leaves no thread and no descriptor behind.
    void ExpectNothingLeft()
    {
        m_set->opened.clear();
        EXPECT_EQ(SettledCount(ThreadCount, m_threads), m_threads);
        EXPECT_EQ(SettledCount(DescriptorCount, m_descriptors), m_descriptors);
    }

    CCapturedOperator m_op;
    std::shared_ptr<CFakeControllerSet> m_set = std::make_shared<CFakeControllerSet>();
    // Exactly the connection's buffer, so that a store past it is caught.
    std::vector<std::uint8_t> m_response = std::vector<std::uint8_t>(RESPONSE_BUFFER_SIZE);
    int m_length = -1;
    int m_threads = 0;
    int m_descriptors = 0;
};

struct Search {
    const char* name;
    std::set<int> present;
    std::set<int> down;
    std::vector<int> attempts;
};
void PrintTo(const Search& c, std::ostream* os) { *os << c.name; }

class UsbLinkSearch : public UsbLinkTest, public ::testing::WithParamInterface<Search> {};

// The controllers are tried by index from 0; the first that is up is opened.
TEST_P(UsbLinkSearch, OpensTheFirstControllerThatIsUp)
{
    m_set->present = GetParam().present;
    m_set->down = GetParam().down;
    {
        auto link = MakeLink();
        ASSERT_TRUE(Send(*link, STEP1_COMMAND));
        EXPECT_EQ(m_set->Attempts(), GetParam().attempts);
        // A second command uses the open controller.
        ASSERT_TRUE(Send(*link, STEP1_COMMAND));
        EXPECT_EQ(m_set->Attempts(), GetParam().attempts);
        ASSERT_EQ(m_set->opened.size(), 1 + GetParam().down.size());
        EXPECT_EQ(m_set->Last()->Packets().size(), 2u);
    }
    EXPECT_TRUE(m_op.Texts().empty());
    ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Controllers, UsbLinkSearch,
                         ::testing::Values(Search {"OnlyIndex3", {3}, {}, {0, 1, 2, 3}},
                                           Search {"Index0", {0, 1}, {}, {0}},
                                           Search {"DownOnesPassedOver", {1, 2, 5}, {1, 2}, {0, 1, 2, 3, 4, 5}}),
                         CaseName);

TEST_F(UsbLinkTest, NoControllerSaysSoAndSearchesAgainAtTheNextCommand)
{
    m_set->present = {};
    std::vector<int> all;
    for (int i = 0; i < 255; ++i)
        all.push_back(i);
    {
        auto link = MakeLink();
        EXPECT_FALSE(Send(*link, READ_COMMAND));
        EXPECT_EQ(m_set->Attempts(), all);
        EXPECT_FALSE(Send(*link, READ_COMMAND));
        EXPECT_EQ(m_set->Attempts().size(), 2 * all.size());
        EXPECT_EQ(SettledCount(ThreadCount, m_threads), m_threads);
    }
    EXPECT_EQ(m_op.Texts(), (std::vector<std::string> {"No Bluetooth hardware detected!!",
                                                       "No Bluetooth hardware detected!!"}));
    EXPECT_EQ(m_op.Messages().front().kind, MessageKind::Warning);
    ExpectNothingLeft();
}

TEST_F(UsbLinkTest, ACommandGoesOutAsOnePacketBehindItsType)
{
    auto link = MakeLink();
    m_set->script = Always({EventPacket(ReadAnswer())});
    ASSERT_TRUE(Send(*link, READ_COMMAND));
    EXPECT_EQ(m_set->Last()->Packets(), std::vector<Bytes> {Packet(0x01, READ_COMMAND)});
}

struct Delivery {
    const char* name;
    Bytes command;
    std::vector<Bytes> reads;
    Bytes event;
};
void PrintTo(const Delivery& c, std::ostream* os) { *os << c.name; }

class UsbLinkDelivery : public UsbLinkTest, public ::testing::WithParamInterface<Delivery> {};

// Each read's packet type is dropped; an event may come whole or in pieces.
TEST_P(UsbLinkDelivery, AssemblesTheEvent)
{
    m_set->script = Always(GetParam().reads);
    auto link = MakeLink();
    ASSERT_TRUE(Send(*link, GetParam().command));
    EXPECT_EQ(Response(), GetParam().event);
    EXPECT_EQ(m_length, static_cast<int>(GetParam().event.size()));
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to)
{
    return Bytes(bytes.begin() + from, bytes.begin() + std::min(to, bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Reads, UsbLinkDelivery,
    ::testing::Values(
        Delivery {"OneRead", STEP1_COMMAND, {EventPacket({0x0E, 0x04, 0x01, 0x2C, 0xFC, 0x00})},
                  {0x0E, 0x04, 0x01, 0x2C, 0xFC, 0x00}},
        Delivery {"TwoReads", READ_COMMAND,
                  {EventPacket(Slice(ReadAnswer(), 0, 3)), EventPacket(Slice(ReadAnswer(), 3, 25))}, ReadAnswer()},
        Delivery {"HeaderSplit", READ_COMMAND,
                  {EventPacket(Slice(ReadAnswer(), 0, 1)), EventPacket(Slice(ReadAnswer(), 1, 25))}, ReadAnswer()},
        // Bytes behind the event in the same packet are no event of their own.
        Delivery {"TrailingBytesDropped", STEP1_COMMAND,
                  {EventPacket({0x0E, 0x04, 0x01, 0x2C, 0xFC, 0x00, 0x0E, 0x04})}, {0x0E, 0x04, 0x01, 0x2C, 0xFC, 0x00}},
        // A Command Status answers the command too (the connection then finds it no success).
        Delivery {"CommandStatus", READ_COMMAND, {EventPacket({0x0F, 0x04, 0x01, 0x01, 0x29, 0xFC})},
                  {0x0F, 0x04, 0x01, 0x01, 0x29, 0xFC}},
        // Answers to other programs' commands and other events come first and are passed over.
        Delivery {"OthersPassedOver", READ_COMMAND,
                  {EventPacket(CompleteEvent(0x0C03)), EventPacket({0x0F, 0x04, 0x00, 0x01, 0x14, 0x0C}),
                   EventPacket({0x0E, 0x04, 0x01, 0x29, 0xFD, 0x00}), EventPacket({0x0F, 0x04, 0x00, 0x01, 0xFC, 0x29}),
                   EventPacket({0x05, 0x04, 0x00, 0x29, 0xFC, 0x00}), Packet(0x02, ReadAnswer(0x10)),
                   EventPacket(ReadAnswer())},
                  ReadAnswer()}),
    CaseName);

// The answer comes in and is taken while the command's write has not yet
// returned: the wait that follows must end at once on it.
TEST_F(UsbLinkTest, AnAnswerBeforeTheWriteReturnedEndsTheWait)
{
    auto answered = std::make_shared<std::atomic<bool>>(false);
    m_set->script = [answered](const Bytes&, CFakeController& controller) -> std::vector<Bytes> {
        controller.Deliver(EventPacket(ReadAnswer()));
        answered->store(true);
        return {};
    };
    m_set->afterWrite = [answered](int linkEnd) {
        // Until the answer is out and the reader has taken it from the link's end.
        for (int i = 0; i < 5000 && !answered->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = 0; i < 5000; ++i) {
            pollfd fd {linkEnd, POLLIN, 0};
            if (poll(&fd, 1, 0) == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Leave the reader time to hand the event over.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    auto link = MakeLink();
    ASSERT_TRUE(Send(*link, READ_COMMAND));
    EXPECT_EQ(Response(), ReadAnswer());
}

// Neither a partial event nor a late answer of a command that timed out is
// taken for the next command, also not when both have the same opcode.
TEST_F(UsbLinkTest, NothingOfATimedOutCommandReachesTheNext)
{
    int packets = 0;
    m_set->script = [&packets](const Bytes&, CFakeController&) -> std::vector<Bytes> {
        ++packets;
        if (packets == 1)
            return {EventPacket(Slice(ReadAnswer(0x30), 0, 4))};
        if (packets == 2)
            return {};
        return {EventPacket(ReadAnswer())};
    };
    auto link = MakeLink();
    EXPECT_FALSE(Send(*link, READ_COMMAND, 100));
    EXPECT_FALSE(Send(*link, READ_COMMAND, 100));
    // The second command's answer comes late, after its Send gave up.
    m_set->Last()->Deliver(EventPacket(ReadAnswer(0x50)));
    ASSERT_TRUE(Send(*link, READ_COMMAND));
    EXPECT_EQ(Response(), ReadAnswer());
    EXPECT_TRUE(m_op.Texts().empty());
}

// An event with a parameter length of 255 is larger than the response buffer:
// nothing is stored past it and the command fails; the link goes on working.
TEST_F(UsbLinkTest, AnEventTooLongForTheBufferFailsTheCommand)
{
    Bytes longEvent = {0x0E, 0xFF, 0x01, 0x29, 0xFC, 0x00};
    longEvent.resize(257, 0x77);
    int packets = 0;
    m_set->script = [&](const Bytes& packet, CFakeController& c) -> std::vector<Bytes> {
        if (++packets == 1)
            return {EventPacket(longEvent)};
        return AnswerEachCommand(packet, c);
    };
    auto link = MakeLink();
    EXPECT_FALSE(Send(*link, READ_COMMAND));
    ASSERT_TRUE(Send(*link, STEP1_COMMAND));
    EXPECT_EQ(Response(), CompleteEvent(0xFC2C));
}

// A controller that fails is reported once; the next command opens a
// controller again with a new reader, which keeps serving command after command.
TEST_F(UsbLinkTest, ErrorInCommunicationsThenTheNextSendReopens)
{
    m_set->script = [](const Bytes&, CFakeController& controller) -> std::vector<Bytes> {
        controller.HangUp();
        return {};
    };
    {
        auto link = MakeLink();
        EXPECT_FALSE(Send(*link, READ_COMMAND, 10000));
        EXPECT_EQ(m_op.Texts(), std::vector<std::string> {"Error in Communications!"});
        EXPECT_EQ(m_op.Messages().front().kind, MessageKind::Warning);

        m_set->script = AnswerEachCommand;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(Send(*link, STEP1_COMMAND)) << "command " << i;
        EXPECT_EQ(m_set->Attempts(), (std::vector<int> {0, 0}));
        EXPECT_EQ(m_set->Last()->Packets().size(), 3u);
    }
    EXPECT_EQ(m_op.Texts().size(), 1u);
    ExpectNothingLeft();
}

// Without CAP_NET_RAW the kernel refuses vendor commands: the operator learns what to do.
TEST_F(UsbLinkTest, ARefusedCommandNamesTheMissingCapability)
{
    m_set->refuseWrites = true;
    {
        auto link = MakeLink();
        EXPECT_FALSE(Send(*link, READ_COMMAND));
    }
    ASSERT_EQ(m_op.Texts().size(), 1u);
    const CCapturedOperator::Message message = m_op.Messages().front();
    EXPECT_EQ(message.kind, MessageKind::Warning);
    EXPECT_NE(message.text.find("CAP_NET_RAW"), std::string::npos);
    EXPECT_NE(message.text.find("root"), std::string::npos);
    EXPECT_NE(message.text.find("setcap cap_net_raw+ep"), std::string::npos);
    ExpectNothingLeft();
}

class CRecordedTrace : public CPacketTrace {
public:
    void Record(bool received, const std::uint8_t* packet, std::size_t length) override
    {
        std::lock_guard lock(m_mutex);
        m_packets.push_back({received, Bytes(packet, packet + length)});
    }
    std::vector<std::pair<bool, Bytes>> Packets()
    {
        std::lock_guard lock(m_mutex);
        return m_packets;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<bool, Bytes>> m_packets;
};

// The trace holds the packets as they crossed the socket, also those passed over.
TEST_F(UsbLinkTest, TheTraceSeesEveryPacketWithItsType)
{
    CRecordedTrace trace;
    m_set->script = Always({EventPacket(CompleteEvent(0x0C03)), EventPacket(ReadAnswer())});
    {
        auto link = MakeLink(&trace);
        ASSERT_TRUE(Send(*link, READ_COMMAND));
    }
    const std::vector<std::pair<bool, Bytes>> expected = {
        {false, Packet(0x01, READ_COMMAND)}, {true, EventPacket(CompleteEvent(0x0C03))}, {true, EventPacket(ReadAnswer())}};
    EXPECT_EQ(trace.Packets(), expected);
}

TEST_F(UsbLinkTest, CloseOnALinkNeverOpenedTouchesNothing)
{
    {
        auto link = MakeLink();
        link->Close();
        link->Close();
    }
    EXPECT_TRUE(m_set->Attempts().empty());
    EXPECT_TRUE(m_op.Texts().empty());
    ExpectNothingLeft();
}

} // namespace
