#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include "link/CPacketTrace.h"
#include "link/CUsbLink.h"
#include "tests/support/ProcessCounts.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/usb/linux/CFakeHciControllers.h"
#include "tests/support/CaseName.h"
#include "tests/support/RepeatCases.h"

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

struct Chosen {
    const char* name;
    std::set<int> present;
    std::set<int> down;
    int index;
    bool opens;
};
void PrintTo(const Chosen& c, std::ostream* os) { *os << c.name; }

class UsbLinkChosen : public UsbLinkTest, public ::testing::WithParamInterface<Chosen> {};

// A chosen controller is the only one tried; the others are never opened.
TEST_P(UsbLinkChosen, OpensOnlyTheChosenController)
{
    m_set->present = GetParam().present;
    m_set->down = GetParam().down;
    {
        auto link = MakeLink();
        link->UseController(GetParam().index);
        EXPECT_EQ(Send(*link, STEP1_COMMAND), GetParam().opens);
        EXPECT_EQ(m_set->Attempts(), std::vector<int> {GetParam().index});
    }
    if (GetParam().opens)
        EXPECT_TRUE(m_op.Texts().empty());
    else
        EXPECT_EQ(m_op.Texts(), std::vector<std::string> {"No Bluetooth hardware detected!!"});
    ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Controllers, UsbLinkChosen,
                         ::testing::Values(Chosen {"SecondOfThree", {0, 1, 2}, {}, 1, true},
                                           Chosen {"BehindADownOne", {0, 4}, {0}, 4, true},
                                           Chosen {"Missing", {0, 1}, {}, 3, false},
                                           Chosen {"Down", {0, 1}, {1}, 1, false}),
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
        // A Command Status that refuses the command answers it (the connection then finds it no success).
        Delivery {"CommandStatus", READ_COMMAND, {EventPacket({0x0F, 0x04, 0x01, 0x01, 0x29, 0xFC})},
                  {0x0F, 0x04, 0x01, 0x01, 0x29, 0xFC}},
        // One that took it without error is passed over: its Command Complete follows.
        Delivery {"PendingStatusThenComplete", READ_COMMAND,
                  {EventPacket({0x0F, 0x04, 0x00, 0x01, 0x29, 0xFC}), EventPacket(ReadAnswer())}, ReadAnswer()},
        // Another event code whose bytes 3 to 5 match is accepted, as on the serial link.
        Delivery {"OtherCodeWithTheEcho", STEP1_COMMAND, {EventPacket({0x05, 0x04, 0x00, 0x2C, 0xFC, 0x00})},
                  {0x05, 0x04, 0x00, 0x2C, 0xFC, 0x00}},
        // Answers to other programs' commands and other events come first and are passed over.
        Delivery {"OthersPassedOver", READ_COMMAND,
                  {EventPacket(CompleteEvent(0x0C03)), EventPacket({0x0F, 0x04, 0x00, 0x01, 0x14, 0x0C}),
                   EventPacket({0x0E, 0x04, 0x01, 0x29, 0xFD, 0x00}), EventPacket({0x0F, 0x04, 0x00, 0x01, 0xFC, 0x29}),
                   EventPacket({0x05, 0x04, 0x00, 0x40, 0x00, 0x13}), Packet(0x02, ReadAnswer(0x10)),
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
    auto writes = std::make_shared<std::atomic<int>>(0);
    m_set->afterWrite = [answered, writes](int linkEnd) {
        // The in-step exchange ahead of the command is answered as always.
        if (writes->fetch_add(1) == 0)
            return;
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
    // The first command of the connection comes after the one that brings the link in step.
    const std::vector<std::pair<bool, Bytes>> expected = {
        {false, {0x01, 0x01, 0x10, 0x00}},
        {true, EventPacket(CompleteEvent(0x1001, {0x06, 0x00, 0x00, 0x06, 0xFF, 0xFF, 0x00, 0x00}))},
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

namespace {

const Bytes WRITE_COMMAND = {0x27, 0xFC, 0x04, 0x00, 0x10, 0x01, 0x55};

Bytes RefusedEvent(std::uint16_t opcode)
{
    Bytes event = CompleteEvent(opcode);
    event[5] = 0x01;
    return event;
}

// The late answer to a write that timed out comes in after the next command
// went out; the chip refuses that next write.
TEST_F(UsbLinkTest, ARefusedWriteIsNotConfirmedByTheLateAnswerToAnEarlierOne)
{
    int writes = 0;
    m_set->script = [&writes](const Bytes&, CFakeController&) -> std::vector<Bytes> {
        return ++writes == 1 ? std::vector<Bytes> {} : std::vector<Bytes> {EventPacket(RefusedEvent(0xFC27))};
    };
    auto link = MakeLink();
    EXPECT_FALSE(Send(*link, WRITE_COMMAND, 100));
    m_set->Last()->DeliverAheadOfNextAnswer(EventPacket(CompleteEvent(0xFC27)));
    ASSERT_TRUE(Send(*link, WRITE_COMMAND));
    EXPECT_EQ(Response(), RefusedEvent(0xFC27)) << "the chip's own answer, not the late success";
    // Once when opened, once after the time-out.
    EXPECT_EQ(m_set->Last()->VersionReads(), 2);
}

// The controller sends each answer a second time, as a packet of its own just
// before its next answer.
class UsbLinkRepeats : public UsbLinkTest, public ::testing::WithParamInterface<CRepeatCase> {};

TEST_P(UsbLinkRepeats, DoNotConfirmARefusedWrite)
{
    const CRepeatCase c = GetParam();
    auto writes = std::make_shared<std::atomic<int>>(0);
    m_set->script = [writes, c](const Bytes&, CFakeController& controller) -> std::vector<Bytes> {
        const Bytes answer = EventPacket(writes->fetch_add(1) == c.refused ? RefusedEvent(0xFC27) : CompleteEvent(0xFC27));
        // The repeat of the last answer went out as this command came in.
        std::this_thread::sleep_for(std::chrono::milliseconds(c.gapMs));
        controller.DeliverAheadOfNextAnswer(answer);
        return {answer};
    };
    auto link = MakeLink();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Send(*link, WRITE_COMMAND)) << "write " << i;
        EXPECT_EQ(Response(), i == c.refused ? RefusedEvent(0xFC27) : CompleteEvent(0xFC27)) << "write " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Timing, UsbLinkRepeats, RepeatCases(), CaseName);

// A read times out; its answer, for another range, comes in after the next read went out.
TEST_F(UsbLinkTest, AReadPassesOverTheLateAnswerToAnEarlierReadAndTakesItsOwn)
{
    int reads = 0;
    m_set->script = [&reads](const Bytes&, CFakeController&) -> std::vector<Bytes> {
        return ++reads == 1 ? std::vector<Bytes> {} : std::vector<Bytes> {EventPacket(ReadAnswer())};
    };
    auto link = MakeLink();
    const Bytes other = {0x29, 0xFC, 0x03, 0x01, 0x00, 0x10};
    EXPECT_FALSE(Send(*link, other, 100));
    Bytes stale = ReadAnswer(0x60);
    stale[7] = 0x01; // it echoes 0100
    m_set->Last()->DeliverAheadOfNextAnswer(EventPacket(stale));
    ASSERT_TRUE(Send(*link, READ_COMMAND));
    EXPECT_EQ(Response(), ReadAnswer());
}

// On the same controller, an answer echoing the range of the read before
// comes just ahead of the read's own: passed over as late. An echo that names
// no range asked for is no reason to pass over an answer.
TEST_F(UsbLinkTest, AReadPassesOverAnAnswerEchoingTheRangeOfAnEarlierRead)
{
    Bytes earlier = ReadAnswer(0x60);
    earlier[7] = 0x01; // its echo: 01 61 62
    int commands = 0;
    m_set->script = [&](const Bytes&, CFakeController&) -> std::vector<Bytes> {
        if (++commands == 1)
            return {EventPacket(earlier)};
        return {EventPacket(earlier), EventPacket(ReadAnswer())};
    };
    auto link = MakeLink();
    const auto send = [&](const Bytes& answer) {
        const CAnswerEcho echo {6, 3, answer.data() + 6};
        m_length = -1;
        return link->Send(READ_COMMAND.data(), static_cast<int>(READ_COMMAND.size()), m_response.data(), &m_length,
                          2000, echo);
    };
    ASSERT_TRUE(send(earlier));
    EXPECT_EQ(Response(), earlier);
    const Bytes own = ReadAnswer();
    ASSERT_TRUE(send(own));
    EXPECT_EQ(Response(), own);

    // A new connection asked for nothing yet: the first answer is taken, whatever it echoes.
    link->Close();
    commands = 0;
    ASSERT_TRUE(send(own));
    EXPECT_EQ(Response(), earlier);
}

// The production line brings the link in step on its own before a retry.
TEST_F(UsbLinkTest, SynchroniseOnRequestAsksTheControllerAgain)
{
    auto link = MakeLink();
    ASSERT_TRUE(Send(*link, STEP1_COMMAND));
    EXPECT_TRUE(link->Synchronise());
    EXPECT_EQ(m_set->Last()->VersionReads(), 2);
}

// A controller that does not answer Read Local Version Information still gets
// its commands, after one short wait; it is not asked again on this
// connection, also not after a time-out.
TEST_F(UsbLinkTest, AChipThatIgnoresTheSynchronisationStillGetsItsCommands)
{
    m_set->answersVersion = false;
    int commands = 0;
    m_set->script = [&commands](const Bytes& packet, CFakeController& controller) -> std::vector<Bytes> {
        if (++commands == 2)
            return {};
        return AnswerEachCommand(packet, controller);
    };
    auto link = MakeLink();
    ASSERT_TRUE(Send(*link, STEP1_COMMAND));
    EXPECT_FALSE(Send(*link, STEP1_COMMAND, 100));
    ASSERT_TRUE(Send(*link, STEP1_COMMAND));
    EXPECT_EQ(m_set->Last()->VersionReads(), 1);
    EXPECT_EQ(m_set->Last()->Packets().size(), 3u);
}

} // namespace

namespace {

struct UsbCause {
    const char* name;
    std::function<void(CFakeControllerSet&)> arrange;
    FailureCause cause;
    const char* textHas;
};
void PrintTo(const UsbCause& c, std::ostream* os) { *os << c.name; }

class UsbLinkCauses : public UsbLinkTest, public ::testing::WithParamInterface<UsbCause> {};

// Why a command failed, as the USB link leaves it for the device connection.
TEST_P(UsbLinkCauses, AreKeptForTheDevice)
{
    GetParam().arrange(*m_set);
    {
        auto link = MakeLink();
        EXPECT_FALSE(Send(*link, READ_COMMAND, 200));
        EXPECT_EQ(link->LastFailure().cause, GetParam().cause);
        const std::string text = FailureText(link->LastFailure());
        EXPECT_NE(text.find(GetParam().textHas), std::string::npos) << text;
    }
    ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UsbLinkCauses,
    ::testing::Values(
        UsbCause {"NoAnswer", [](CFakeControllerSet& set) { set.script = Always({}); }, FailureCause::NoAnswer,
                  "No answer from the chip within 0.2 s"},
        UsbCause {"AnotherCommand",
                  [](CFakeControllerSet& set) { set.script = Always({EventPacket(CompleteEvent(0xFC2A))}); },
                  FailureCause::BadAnswer, "echoing another command (0xFC2A) came: 0E 04 01 2A FC 00"},
        UsbCause {"TooLong",
                  [](CFakeControllerSet& set) {
                      Bytes longEvent = {0x0E, 0xFF, 0x01, 0x29, 0xFC, 0x00};
                      longEvent.resize(257, 0x77);
                      set.script = Always({EventPacket(longEvent)});
                  },
                  FailureCause::BadAnswer, "an answer of 257 bytes, longer than any event"},
        UsbCause {"HangUp",
                  [](CFakeControllerSet& set) {
                      set.script = [](const Bytes&, CFakeController& controller) -> std::vector<Bytes> {
                          controller.HangUp();
                          return {};
                      };
                  },
                  FailureCause::LinkLost, "the port went away"},
        UsbCause {"NoController", [](CFakeControllerSet& set) { set.present = {}; }, FailureCause::Open,
                  "no Bluetooth controller is up"},
        UsbCause {"NotPermitted", [](CFakeControllerSet& set) { set.refuseWrites = true; }, FailureCause::Open,
                  "CAP_NET_RAW"}),
    CaseName);

// A success leaves no cause behind from the failure before it.
TEST_F(UsbLinkTest, ASuccessClearsTheCause)
{
    int packets = 0;
    m_set->script = [&](const Bytes& packet, CFakeController& c) -> std::vector<Bytes> {
        return ++packets == 1 ? std::vector<Bytes> {} : AnswerEachCommand(packet, c);
    };
    auto link = MakeLink();
    EXPECT_FALSE(Send(*link, STEP1_COMMAND, 100));
    EXPECT_EQ(link->LastFailure().cause, FailureCause::NoAnswer);
    ASSERT_TRUE(Send(*link, STEP1_COMMAND));
    EXPECT_FALSE(link->LastFailure().Failed());
}

} // namespace
