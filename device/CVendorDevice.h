#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "device/LinkKind.h"
#include "device/VendorCommands.h"
#include "link/CommandFailure.h"

class COperator;
class CHciLink;
class CPacketTrace;

// One connection to the chip for the length of one procedure. Owns one link;
// the link opens at the first command and closes when the connection is deleted.
class CVendorDevice {
public:
    // portName is the serial port's device path; speed its baud rate. A USB
    // connection (kind other than LINK_UART) uses neither. Nothing is opened yet.
    // op receives the link's own messages; trace, when given, every packet.
    CVendorDevice(LinkKind kind, const std::string& portName, std::uint32_t speed,
                  COperator& op, CPacketTrace* trace = nullptr);
    virtual ~CVendorDevice();

    CVendorDevice(const CVendorDevice&) = delete;
    CVendorDevice& operator=(const CVendorDevice&) = delete;

    // RTS/CTS flow control on the serial line; a USB connection has no use for it.
    void UseHardwareFlowControl();
    // Whether a write's answer that could be the last write's again is
    // confirmed by an in-step exchange: on by default; off for a caller that
    // reads back and compares the whole written range before it tells of
    // success, where a refused write then fails that comparison.
    void ConfirmRepeatedAnswers(bool on);

    // Sends one command and waits up to timeoutMs for its complete event.
    // echo: what the answer must echo beyond the opcode (a read's range).
    bool Exchange(const std::uint8_t* command, int commandLength,
                  std::uint8_t* response, int* responseLength, std::uint32_t timeoutMs,
                  const CAnswerEcho& echo = {});
    // Brings the link in step now, as it does by itself before the first command
    // and after a time-out: no answer to an earlier command can be taken after it.
    // True when the chip answered its Read Local Version Information in time.
    bool Synchronise();

    // True when the event is a successful answer to the command; then, when
    // returnParams is given, its return parameters are copied into it.
    static bool CheckComplete(const std::uint8_t* event, const std::uint8_t* command,
                              std::uint8_t* returnParams);

    // out must hold RETURN_PARAMS_CAPACITY bytes: three echo bytes, then the data.
    bool ReadEeprom(std::uint16_t address, std::uint8_t n, std::uint8_t* out);
    bool ReadMemory(std::uint16_t address, std::uint8_t n, std::uint8_t* out);
    bool WriteEeprom(std::uint16_t address, std::uint8_t n, const std::uint8_t* data);
    bool WriteMemory(std::uint16_t address, std::uint8_t n, const std::uint8_t* data);
    bool RestoreDefaultsStep1();
    bool RestoreDefaultsStep2(std::uint32_t timeoutMs);
    bool RestoreDefaultsStep3(std::uint32_t timeoutMs);
    bool PrepareClear(std::uint8_t value);

    // Standard commands, which every controller answers. out receives the
    // return parameters after the status: LOCAL_VERSION_SIZE bytes for Read
    // Local Version Information, BD_ADDR_SIZE for Read BD_ADDR.
    bool ReadLocalVersion(std::uint8_t* out);
    bool ReadBdAddr(std::uint8_t* out);

    // A USB connection talks to the driver's controller of this index instead
    // of the first one that is up; a serial connection has no use for it.
    void UseController(int index);

    // Why the last operation failed: the link's cause, or what the device
    // found wrong with the answer; no cause after a success.
    const CCommandFailure& LastFailure() const { return m_failure; }

private:
    // Sends the command and checks its answer, which must carry at least
    // neededReturnParams return parameters.
    bool Run(const std::uint8_t* command, int length, std::uint32_t timeoutMs, std::uint8_t* returnParams,
             int neededReturnParams, const CAnswerEcho& echo = {});
    bool ReadRange(std::uint16_t opcode, std::uint16_t address, std::uint8_t n, std::uint8_t* out);
    bool WriteRange(std::uint16_t opcode, std::uint16_t address, std::uint8_t n, const std::uint8_t* data);
    // A command without parameters.
    bool RunBare(std::uint16_t opcode, std::uint32_t timeoutMs);
    // A standard command without parameters whose answer carries n return parameters.
    bool RunStandard(std::uint16_t opcode, int n, std::uint8_t* out);
    // What is wrong with the answer in m_response to the command; no cause when nothing.
    CCommandFailure AnswerFailure(const std::uint8_t* command, int neededReturnParams) const;

    LinkKind m_linkKind;
    std::unique_ptr<CHciLink> m_link;
    std::uint8_t m_response[RESPONSE_BUFFER_SIZE] = {};
    int m_responseLength = 0;
    CCommandFailure m_failure;
};
