/*
 * Drives a CUsbLink over the fake driver and checks the search for a device, the requests made,
 * which event counts as the answer, time-outs and closing. A test calls Start first, which builds
 * the fake and then the link on top of it. Answers are either prepared with AnswerNextCommand
 * before Send, or delivered by a second thread while Send waits. The fake records what reached it,
 * and the tests read that afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "device/VendorCommands.h"
#include "link/CUsbLink.h"
#include "link/windows/CDriverControllers.h"
#include "tests/support/CCapturedOperator.h"
#include "tests/link/windows/CFakeDriver.h"

namespace {

using Bytes = CFakeDriver::Bytes;
using namespace std::chrono_literals;

// The opcode with its low byte first, the length 3, the address 0x0000 and the count 0x10.
const Bytes READ_COMMAND = {0x29, 0xFC, 0x03, 0x00, 0x00, 0x10};
// The answer to it: Command Complete, one packet, the echo, success, then the range and 16 bytes.
Bytes ReadAnswer()
{
    // The length 0x17 = 23 covers the packet count, two echo bytes, the status, three bytes of
    // range and 16 of data. With the two header bytes the event is 25 long.
    Bytes event = {0x0E, 0x17, 0x01, 0x29, 0xFC, 0x00, 0x00, 0x00, 0x10};
    // The data runs from 0xA0 to 0xAF without a repeat, so a lost or shifted byte shows.
    for (std::uint8_t i = 0; i < 16; ++i)
        event.push_back(static_cast<std::uint8_t>(0xA0 + i));
    return event;
}

// The link owns its driver calls; the fake stays the test's, to look at after the link is gone.
class CDriverForwarder : public CDriverApi {
public:
    explicit CDriverForwarder(CFakeDriver& driver) : m_driver(driver) {}
    HANDLE Open(const char* name) override { return m_driver.Open(name); }
    DWORD Control(HANDLE device, DWORD code, const void* input, DWORD inputLength, void* output, DWORD outputLength,
                  DWORD* returned, OVERLAPPED* overlapped) override
    {
        return m_driver.Control(device, code, input, inputLength, output, outputLength, returned, overlapped);
    }
    DWORD Result(HANDLE device, OVERLAPPED* overlapped, DWORD* returned, bool wait) override
    {
        return m_driver.Result(device, overlapped, returned, wait);
    }
    void Cancel(HANDLE device, OVERLAPPED* overlapped) override { m_driver.Cancel(device, overlapped); }
    DWORD ClearErrors(HANDLE device) override { return m_driver.ClearErrors(device); }
    void Close(HANDLE device) override { m_driver.Close(device); }

private:
    // Only a reference, so the fake must outlive the link that owns this forwarder.
    CFakeDriver& m_driver;
};

// The driver link over a fake driver that offers the devices of the given indices.
class WindowsDriverLink : public ::testing::Test {
protected:
    void Start(std::set<int> indices)
    {
        m_driver = std::make_unique<CFakeDriver>(std::move(indices));
        m_link = std::make_unique<CUsbLink>(m_op, nullptr,
                                            std::make_unique<CDriverControllers>(std::make_unique<CDriverForwarder>(*m_driver)));
    }

    // Closing calls into the fake, so the link has to go while the fake is still there.
    void TearDown() override { m_link.reset(); }

    bool Send(const Bytes& command, std::uint32_t timeoutMs = 2000)
    {
        // After a failed Send, Response() is then empty and does not show the previous answer's
        // length.
        m_length = 0;
        return m_link->Send(command.data(), static_cast<int>(command.size()), m_response, &m_length, timeoutMs);
    }

    Bytes Response() const { return Bytes(m_response, m_response + m_length); }

    CCapturedOperator m_op;
    std::unique_ptr<CFakeDriver> m_driver;
    std::unique_ptr<CUsbLink> m_link;
    std::uint8_t m_response[RESPONSE_BUFFER_SIZE] = {};
    int m_length = 0;
};

TEST_F(WindowsDriverLink, SearchesTheNamesInOrderAndOpensTheFirstThatAnswers)
{
    // 00 to 02 are refused and 03 opens, so 07 must not be tried any more.
    Start({3, 7});
    m_driver->AnswerNextCommand(ReadAnswer());
    ASSERT_TRUE(Send(READ_COMMAND));
    EXPECT_EQ(m_driver->NamesTried(),
              (std::vector<std::string>{"\\\\.\\fBtUsb00", "\\\\.\\fBtUsb01", "\\\\.\\fBtUsb02", "\\\\.\\fBtUsb03"}));
}

TEST_F(WindowsDriverLink, HandsTheCommandWithoutIndicatorAndReadsWithTheEventCode)
{
    Start({0});
    m_driver->AnswerNextCommand(ReadAnswer());
    ASSERT_TRUE(Send(READ_COMMAND));
    EXPECT_EQ(Response(), ReadAnswer());
    bool sent = false;
    bool read = false;
    // The version query is not among these, as the fake answers it without recording it.
    for (const CFakeDriver::Request& request : m_driver->Requests()) {
        if (request.code == CDriverControllers::IOCTL_SEND_HCI_COMMAND) {
            EXPECT_EQ(request.input, READ_COMMAND) << "exactly the command, no 0x01 before it";
            sent = true;
        } else {
            EXPECT_EQ(request.code, CDriverControllers::IOCTL_READ_HCI_EVENT);
            EXPECT_TRUE(request.input.empty());
            // The longest event without an indicator: 2 header bytes and 255 parameters.
            EXPECT_EQ(request.outputLength, 257u);
            read = true;
        }
    }
    EXPECT_TRUE(sent);
    EXPECT_TRUE(read);
    // The fake compares with these numbers written out, so the link's constants are pinned to them
    // here.
    EXPECT_EQ(CDriverControllers::IOCTL_SEND_HCI_COMMAND, 0x220004u);
    EXPECT_EQ(CDriverControllers::IOCTL_READ_HCI_EVENT, 0x220008u);
}

TEST_F(WindowsDriverLink, AnAnswerThatComesLaterEndsTheWait)
{
    Start({0});
    std::thread answer([&] {
        m_driver->WaitForCommand(READ_COMMAND);
        // The pause gives Send time to reach its wait, so that the delivery has to wake it.
        std::this_thread::sleep_for(50ms);
        m_driver->Deliver(ReadAnswer());
    });
    EXPECT_TRUE(Send(READ_COMMAND));
    answer.join();
    EXPECT_EQ(Response(), ReadAnswer());
}

TEST_F(WindowsDriverLink, AnEventInTwoReadsCompletesWithTheSecond)
{
    Start({0});
    const Bytes whole = ReadAnswer();
    std::thread answer([&] {
        m_driver->WaitForCommand(READ_COMMAND);
        std::this_thread::sleep_for(30ms);
        // The first piece is 0x0E 0x17 0x01: the header announces 23 parameters and one is there.
        // The other 22 come with the second piece.
        m_driver->Deliver(Bytes(whole.begin(), whole.begin() + 3));
        std::this_thread::sleep_for(30ms);
        m_driver->Deliver(Bytes(whole.begin() + 3, whole.end()));
    });
    EXPECT_TRUE(Send(READ_COMMAND));
    answer.join();
    EXPECT_EQ(m_length, 25);
    EXPECT_EQ(Response(), whole);
}

TEST_F(WindowsDriverLink, AnEventWaitingFromBeforeTheCommandIsNotItsAnswer)
{
    Start({0});
    m_driver->AnswerNextCommand(ReadAnswer());
    ASSERT_TRUE(Send(READ_COMMAND));
    // A late second answer to the first command waits on the driver when the next one goes out.
    Bytes stale = ReadAnswer();
    // The stale event carries the same echo and differs only in its last byte, 0x55 in place of
    // 0xAF. The echo cannot tell the two apart; only having arrived before the command can.
    stale.back() = 0x55;
    m_driver->Deliver(stale);
    m_driver->AnswerNextCommand(ReadAnswer());
    ASSERT_TRUE(Send(READ_COMMAND));
    EXPECT_EQ(Response(), ReadAnswer());
}

TEST_F(WindowsDriverLink, NoAnswerTimesOut)
{
    Start({0});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Send(READ_COMMAND, 100));
    // Only the lower bound is checked, since a loaded machine may take longer; the steady clock is
    // not moved by changes of the system time.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_TRUE(m_op.Texts().empty());
}

TEST_F(WindowsDriverLink, WithoutADriverSaysNoHardwareAfterAllNames)
{
    Start({});
    EXPECT_FALSE(Send(READ_COMMAND));
    EXPECT_EQ(m_op.Texts(), (std::vector<std::string>{"No Bluetooth hardware detected!!"}));
    const std::vector<std::string> names = m_driver->NamesTried();
    // Indices 0 to 254 make 255 names; the checks below cover the step from two digits to three
    // and the last name.
    ASSERT_EQ(names.size(), 255u);
    EXPECT_EQ(names[99], "\\\\.\\fBtUsb99");
    EXPECT_EQ(names[100], "\\\\.\\fBtUsb100");
    EXPECT_EQ(names.back(), "\\\\.\\fBtUsb254");
}

TEST_F(WindowsDriverLink, ClosingEndsThePendingReadAndClosesTheDevice)
{
    Start({0});
    m_driver->AnswerNextCommand(ReadAnswer());
    ASSERT_TRUE(Send(READ_COMMAND));
    EXPECT_EQ(m_driver->OpenCount(), 1);
    // Destroying the link is the only close here, so the count falling from 1 to 0 shows that it
    // gives the device back itself.
    m_link.reset();
    EXPECT_EQ(m_driver->OpenCount(), 0);
}

} // namespace
