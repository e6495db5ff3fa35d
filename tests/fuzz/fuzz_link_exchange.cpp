// One command over the serial link, answered by any byte stream cut into
// chunks of any sizes, through the link's real write and reader thread:
// after the line was brought in step, Send answers true exactly when the
// stream holds an answer by the one rule (AnswerTo) before an answer too long
// for the response buffer, and then hands back one of the answers.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "device/VendorCommands.h"
#include "link/CManualResetEvent.h"
#include "link/CSerialPort.h"
#include "link/CUartLink.h"
#include "link/HciPacket.h"
#include "operator/CSilentOperator.h"
#include "tests/fuzz/H4EventStream.h"

namespace {

const std::uint8_t READ_COMMAND[] = {0x29, 0xFC, 0x03, 0x00, 0x00, 0x10};
constexpr std::uint32_t NEVER_REACHED_MS = 10000;

// A port whose input is the fuzz stream, given out once the command is written;
// at its end the port fails, as a pulled cable does, so no exchange waits out its time.
class CScriptedPort : public CSerialPort {
public:
    explicit CScriptedPort(const CChunkedInput& input) : m_input(input) {}

    bool Open(const std::string&) override { return m_bOpen = true; }
    ConfigureResult Configure(std::uint32_t) override { return ConfigureResult::Ok; }
    void FlushInput() override {}
    InputWait WaitForInput(CManualResetEvent& stop) override
    {
        return stop.WaitEither(m_written, CManualResetEvent::INFINITE_WAIT) == CManualResetEvent::WaitResult::First
                   ? InputWait::Stopped
                   : InputWait::Readable;
    }
    int ReadAvailable(std::uint8_t* buffer, int capacity) override
    {
        // The first write brings the line in step: a controller's answer to it,
        // then nothing until the command goes out.
        if (m_writes.load() == 1) {
            static const std::uint8_t IN_STEP[] = {0x04, 0x0E, 0x04, 0x01, 0x01, 0x10, 0x00};
            m_written.Reset();
            if (m_inStepSent)
                return 0;
            m_inStepSent = true;
            std::memcpy(buffer, IN_STEP, sizeof IN_STEP);
            return static_cast<int>(sizeof IN_STEP);
        }
        if (m_offset >= m_input.size)
            return -1;
        const std::size_t n = m_input.ChunkSize(m_chunk++, m_input.size - m_offset, static_cast<std::size_t>(capacity));
        std::memcpy(buffer, m_input.stream + m_offset, n);
        m_offset += n;
        return static_cast<int>(n);
    }
    bool Write(const std::uint8_t*, int, CManualResetEvent&, std::uint32_t) override
    {
        ++m_writes;
        m_written.Set();
        return true;
    }
    void Close() override { m_bOpen = false; }
    bool IsOpen() const override { return m_bOpen; }

private:
    const CChunkedInput& m_input;
    std::atomic<bool> m_bOpen {false};
    CManualResetEvent m_written;
    std::atomic<int> m_writes {0};
    bool m_inStepSent = false;
    std::size_t m_offset = 0;
    std::size_t m_chunk = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CChunkedInput input(data, size);
    // The events that answer the command by the one rule, up to one too long to
    // keep. Of answers that come in together the link takes the later, so any
    // of them may be the one handed on.
    std::vector<const CH4Event*> answers;
    const auto events = SplitH4Events(input.stream, input.size);
    for (const CH4Event& event : events) {
        const std::uint8_t* bytes = input.stream + event.start;
        if (AnswerTo(bytes, static_cast<int>(event.length), OP_READ_EEPROM) != AnswerKind::Answer)
            continue;
        if (event.length > static_cast<std::size_t>(RESPONSE_BUFFER_SIZE)) {
            // Ahead of every answer it fails the command; behind one it is passed over.
            if (answers.empty())
                break;
            continue;
        }
        answers.push_back(&event);
    }

    CSilentOperator op;
    auto response = std::make_unique<std::uint8_t[]>(RESPONSE_BUFFER_SIZE);
    int responseLength = -1;
    bool answered = false;
    {
        CUartLink link("scripted", 115200, op, nullptr, std::make_unique<CScriptedPort>(input));
        answered = link.Send(READ_COMMAND, sizeof READ_COMMAND, response.get(), &responseLength, NEVER_REACHED_MS);
    }
    if (answered != !answers.empty())
        std::abort();
    if (answered) {
        const bool known = std::any_of(answers.begin(), answers.end(), [&](const CH4Event* answer) {
            return static_cast<std::size_t>(responseLength) == answer->length &&
                   std::memcmp(response.get(), input.stream + answer->start, answer->length) == 0;
        });
        if (!known)
            std::abort();
    }
    return 0;
}
