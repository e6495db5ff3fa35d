#include "device/CVendorDevice.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "link/CUartLink.h"
#include "link/CUsbLink.h"

namespace {

constexpr int RANGE_HEADER_SIZE = 3; // address high, address low, n
// The parameter length is 8 bits: n + 3 must fit it.
constexpr int MAX_WRITE_DATA = 255 - RANGE_HEADER_SIZE;

int BeginRangeCommand(std::uint8_t* command, std::uint16_t opcode, std::uint16_t address, std::uint8_t n, int p)
{
    const int length = BeginCommand(command, opcode, p);
    command[COMMAND_HEADER_SIZE] = static_cast<std::uint8_t>(address >> 8);
    command[COMMAND_HEADER_SIZE + 1] = static_cast<std::uint8_t>(address & 0xFF);
    command[COMMAND_HEADER_SIZE + 2] = n;
    return length;
}

} // namespace

CVendorDevice::CVendorDevice(LinkKind kind, const std::string& portName, std::uint32_t speed, COperator& op,
                             CPacketTrace* trace)
    : m_linkKind(kind)
{
    if (m_linkKind == LINK_UART)
        m_link = std::make_unique<CUartLink>(portName, speed, op, trace, CreateSerialPortFor(portName));
    else
        m_link = std::make_unique<CUsbLink>(op, trace);
}

void CVendorDevice::UseController(int index)
{
    m_link->UseController(index);
}

CVendorDevice::~CVendorDevice()
{
    // Close waits for the link's threads, so the link can go right after.
    m_link->Close();
}

void CVendorDevice::UseHardwareFlowControl()
{
    m_link->UseHardwareFlowControl();
}

void CVendorDevice::ConfirmRepeatedAnswers(bool on)
{
    m_link->ConfirmRepeatedAnswers(on);
}

bool CVendorDevice::Exchange(const std::uint8_t* command, int commandLength, std::uint8_t* response,
                             int* responseLength, std::uint32_t timeoutMs, const CAnswerEcho& echo)
{
    return m_link->Send(command, commandLength, response, responseLength, timeoutMs, echo);
}

bool CVendorDevice::Synchronise()
{
    return m_link->Synchronise();
}

bool CVendorDevice::CheckComplete(const std::uint8_t* event, const std::uint8_t* command, std::uint8_t* returnParams)
{
    int count = 0;
    if (!event || !command || !CompletedWell(event, CommandOpcode(command), &count))
        return false;
    if (returnParams)
        std::memcpy(returnParams, event + COMPLETE_RETURN_OFFSET, static_cast<std::size_t>(count));
    return true;
}

bool CVendorDevice::Run(const std::uint8_t* command, int length, std::uint32_t timeoutMs, std::uint8_t* returnParams,
                        int neededReturnParams, const CAnswerEcho& echo)
{
    m_failure = {};
    if (!Exchange(command, length, m_response, &m_responseLength, timeoutMs, echo)) {
        m_failure = m_link->LastFailure();
        if (!m_failure.Failed())
            m_failure = {FailureCause::NoAnswer, -1, timeoutMs};
        return false;
    }
    // An answer short of what the caller will take would hand it data the chip never sent.
    m_failure = AnswerFailure(command, neededReturnParams);
    if (m_failure.Failed())
        return false;
    return CheckComplete(m_response, command, returnParams);
}

CCommandFailure CVendorDevice::AnswerFailure(const std::uint8_t* command, int neededReturnParams) const
{
    const int size = std::min(m_responseLength, RESPONSE_BUFFER_SIZE);
    // Formatted only for a failure: this runs for every answer.
    const auto came = [&] { return PacketText(m_response, size); };
    // A Command Status for the command with a failed status: refused, no Command Complete follows.
    if (m_response[0] == EVENT_COMMAND_STATUS && size > STATUS_OPCODE_OFFSET + 1 &&
        m_response[STATUS_OPCODE_OFFSET] == command[0] && m_response[STATUS_OPCODE_OFFSET + 1] == command[1])
        return {FailureCause::Refused, m_response[STATUS_STATUS_OFFSET]};
    const int paramLength = m_response[EVENT_LENGTH_OFFSET];
    if (paramLength < COMPLETE_HEADER_SIZE || size <= COMPLETE_STATUS_OFFSET)
        return {FailureCause::BadAnswer, -1, 0, "the answer was cut short before its status: " + came()};
    if (paramLength + 2 > RESPONSE_BUFFER_SIZE)
        return {FailureCause::BadAnswer, -1, 0, "the answer was longer than any event: " + came()};
    if (m_response[ECHO_OFFSET] != command[0] || m_response[ECHO_OFFSET + 1] != command[1])
        return {FailureCause::BadAnswer, -1, 0, "the answer echoed another command: " + came()};
    if (m_response[COMPLETE_STATUS_OFFSET] != 0)
        return {FailureCause::Refused, m_response[COMPLETE_STATUS_OFFSET]};
    if (paramLength - COMPLETE_HEADER_SIZE < neededReturnParams)
        return {FailureCause::BadAnswer, -1, 0,
                "the answer was cut short: " + std::to_string(paramLength - COMPLETE_HEADER_SIZE) + " of the " +
                    std::to_string(neededReturnParams) + " bytes expected came: " + came()};
    return {};
}

bool CVendorDevice::ReadRange(std::uint16_t opcode, std::uint16_t address, std::uint8_t n, std::uint8_t* out)
{
    std::uint8_t command[COMMAND_HEADER_SIZE + RANGE_HEADER_SIZE];
    const int length = BeginRangeCommand(command, opcode, address, n, RANGE_HEADER_SIZE);
    // The chip echoes three bytes ahead of the data, the address and length as
    // far as this system knows; they are not compared with what was asked for.
    // Only an answer echoing the range of an earlier read is passed over, as late.
    const CAnswerEcho echo {COMPLETE_RETURN_OFFSET, RANGE_HEADER_SIZE, command + COMMAND_HEADER_SIZE};
    if (!Run(command, length, COMMAND_TIMEOUT_MS, nullptr, READ_DATA_SKIP + n, echo))
        return false;
    return CheckComplete(m_response, command, out);
}

bool CVendorDevice::WriteRange(std::uint16_t opcode, std::uint16_t address, std::uint8_t n, const std::uint8_t* data)
{
    // More would wrap the 8-bit parameter length and send a command other than asked.
    if (n > MAX_WRITE_DATA || (n > 0 && !data))
        return false;
    std::uint8_t command[COMMAND_BUFFER_SIZE];
    const int length = BeginRangeCommand(command, opcode, address, n, RANGE_HEADER_SIZE + n);
    if (n > 0)
        std::memcpy(command + COMMAND_HEADER_SIZE + RANGE_HEADER_SIZE, data, n);
    return Run(command, length, COMMAND_TIMEOUT_MS, nullptr, 0);
}

bool CVendorDevice::RunBare(std::uint16_t opcode, std::uint32_t timeoutMs)
{
    std::uint8_t command[COMMAND_HEADER_SIZE];
    return Run(command, BeginCommand(command, opcode, 0), timeoutMs, nullptr, 0);
}

bool CVendorDevice::ReadEeprom(std::uint16_t address, std::uint8_t n, std::uint8_t* out)
{
    return ReadRange(OP_READ_EEPROM, address, n, out);
}

bool CVendorDevice::ReadMemory(std::uint16_t address, std::uint8_t n, std::uint8_t* out)
{
    return ReadRange(OP_READ_MEMORY, address, n, out);
}

bool CVendorDevice::WriteEeprom(std::uint16_t address, std::uint8_t n, const std::uint8_t* data)
{
    return WriteRange(OP_WRITE_EEPROM, address, n, data);
}

bool CVendorDevice::WriteMemory(std::uint16_t address, std::uint8_t n, const std::uint8_t* data)
{
    return WriteRange(OP_WRITE_MEMORY, address, n, data);
}

bool CVendorDevice::RestoreDefaultsStep1()
{
    return RunBare(OP_DEFAULTS_STEP1, COMMAND_TIMEOUT_MS);
}

bool CVendorDevice::RestoreDefaultsStep2(std::uint32_t timeoutMs)
{
    return RunBare(OP_DEFAULTS_STEP2, timeoutMs);
}

bool CVendorDevice::RestoreDefaultsStep3(std::uint32_t timeoutMs)
{
    return RunBare(OP_DEFAULTS_STEP3, timeoutMs);
}

bool CVendorDevice::PrepareClear(std::uint8_t value)
{
    std::uint8_t command[COMMAND_HEADER_SIZE + 1];
    const int length = BeginCommand(command, OP_CLEAR_PREPARE, 1);
    command[COMMAND_HEADER_SIZE] = value;
    return Run(command, length, COMMAND_TIMEOUT_MS, nullptr, 0);
}

bool CVendorDevice::RunStandard(std::uint16_t opcode, int n, std::uint8_t* out)
{
    if (!out)
        return false;
    std::uint8_t command[COMMAND_HEADER_SIZE];
    BeginCommand(command, opcode, 0);
    // The answer may carry more than this system knows of; only the first n bytes are handed on.
    std::uint8_t returnParams[RETURN_PARAMS_CAPACITY];
    if (!Run(command, COMMAND_HEADER_SIZE, COMMAND_TIMEOUT_MS, returnParams, n))
        return false;
    std::memcpy(out, returnParams, static_cast<std::size_t>(n));
    return true;
}

bool CVendorDevice::ReadLocalVersion(std::uint8_t* out)
{
    return RunStandard(OP_READ_LOCAL_VERSION, LOCAL_VERSION_SIZE, out);
}

bool CVendorDevice::ReadBdAddr(std::uint8_t* out)
{
    return RunStandard(OP_READ_BD_ADDR, BD_ADDR_SIZE, out);
}
