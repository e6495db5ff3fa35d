#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CManualResetEvent;

// A serial port as the link needs it. One implementation per platform lives
// beside the others under link/<platform>/.
class CSerialPort {
public:
    // Which step of the configuration failed, so the link can say so.
    enum class ConfigureResult { Ok, GetStateFailed, SetStateFailed, SpeedRefused, BuffersFailed, MaskFailed };
    enum class InputWait { Readable, Stopped, Failed, TimedOut };

    virtual ~CSerialPort() = default;

    // Opens the port for this process alone. False when it does not exist, is
    // not a serial device, or another holder has it.
    virtual bool Open(const std::string& path) = 0;
    // Why the last Open failed, in words the operator can act on; empty when unknown.
    virtual std::string OpenFailureReason() const { return {}; }
    // Raw 8N1 at the given speed, no hardware or software flow control.
    // SpeedRefused when the port cannot run at that speed.
    virtual ConfigureResult Configure(std::uint32_t speed) = 0;
    // RTS/CTS flow control on a configured port, which fast lines usually
    // need. False when the port cannot do it.
    virtual bool UseHardwareFlowControl() { return false; }
    // Drops whatever has arrived and not been read.
    virtual void FlushInput() = 0;
    // Waits until input has arrived, the port failed, or stop is set.
    virtual InputWait WaitForInput(CManualResetEvent& stop) = 0;
    // Whether the port can be watched for a hang-up without taking its input
    // (WaitForHangUp), so that the thread that sends a command can read its
    // answer itself while another thread watches the line.
    virtual bool WatchesHangUp() const { return false; }
    // Waits until the port failed (Failed) or stop is set (Stopped); input stays.
    virtual InputWait WaitForHangUp(CManualResetEvent&) { return InputWait::Failed; }
    // As WaitForInput, giving up after timeoutMs (TimedOut).
    virtual InputWait WaitForInputFor(CManualResetEvent&, std::uint32_t) { return InputWait::Failed; }
    // What has arrived, at most capacity bytes, without waiting: the count
    // (0 when nothing is there), or -1 when the port failed or hung up.
    virtual int ReadAvailable(std::uint8_t* buffer, int capacity) = 0;
    // Writes all bytes; gives up when the port fails, stop is set, or the
    // line took none of them for timeoutMs (its flow control holds it).
    virtual bool Write(const std::uint8_t* bytes, int length, CManualResetEvent& stop, std::uint32_t timeoutMs) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

// The serial port of the platform the tool was built for.
std::unique_ptr<CSerialPort> CreateSerialPort();

// The port that opens path: one served inside this process under that name
// (the simulated chip), else the platform's.
std::unique_ptr<CSerialPort> CreateSerialPortFor(const std::string& path);

// Makes path a port served inside this process while the registration lives.
class CInProcessPortName {
public:
    using Maker = std::function<std::unique_ptr<CSerialPort>()>;

    CInProcessPortName(std::string path, Maker maker);
    ~CInProcessPortName();

    CInProcessPortName(const CInProcessPortName&) = delete;
    CInProcessPortName& operator=(const CInProcessPortName&) = delete;

private:
    const std::string m_path;
};
