#include "link/windows/CWin32SerialPort.h"

#include <algorithm>
#include <cstring>

#include "link/CManualResetEvent.h"

namespace {

constexpr DWORD QUEUE_SIZE = 2800;
constexpr DWORD DCB_LENGTH = 28;

NativeHandle Waitable(HANDLE handle)
{
    return reinterpret_cast<NativeHandle>(handle);
}

} // namespace

std::unique_ptr<CSerialPort> CreateSerialPort()
{
    return std::make_unique<CWin32SerialPort>();
}

CWin32SerialPort::CWin32SerialPort()
    : m_readEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_writeEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
}

CWin32SerialPort::~CWin32SerialPort()
{
    Close();
    if (m_readEvent)
        CloseHandle(m_readEvent);
    if (m_writeEvent)
        CloseHandle(m_writeEvent);
}

bool CWin32SerialPort::Open(const std::string& path)
{
    Close();
    if (!m_readEvent || !m_writeEvent)
        return false;
    // No sharing: the port is this process's alone while it is open.
    m_port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
    return m_port != INVALID_HANDLE_VALUE;
}

CSerialPort::ConfigureResult CWin32SerialPort::Configure(std::uint32_t speed)
{
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(m_port, &dcb))
        return ConfigureResult::GetStateFailed;
    // Every other setting (DTR and RTS control, software flow control, the
    // special characters) stays as the port had it.
    dcb.DCBlength = DCB_LENGTH;
    dcb.BaudRate = speed;
    dcb.fBinary = 1;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fAbortOnError = 1;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    if (!SetCommState(m_port, &dcb))
        return ConfigureResult::SetStateFailed;
    if (!SetupComm(m_port, QUEUE_SIZE, QUEUE_SIZE))
        return ConfigureResult::BuffersFailed;
    if (!SetCommMask(m_port, EV_RXCHAR | EV_TXEMPTY))
        return ConfigureResult::MaskFailed;
    // A read returns once the line has been quiet for 1 ms after its first byte.
    COMMTIMEOUTS timeouts {};
    timeouts.ReadIntervalTimeout = 1;
    SetCommTimeouts(m_port, &timeouts);
    DWORD errors = 0;
    ClearCommError(m_port, &errors, nullptr);
    return ConfigureResult::Ok;
}

bool CWin32SerialPort::UseHardwareFlowControl()
{
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(m_port, &dcb))
        return false;
    dcb.fOutxCtsFlow = 1;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    return SetCommState(m_port, &dcb) != 0;
}

void CWin32SerialPort::FlushInput()
{
    PurgeComm(m_port, PURGE_RXCLEAR);
    m_waiting.store(0);
}

// True when the port reports a frame error or a break, whose bytes are dropped.
bool CWin32SerialPort::LineError()
{
    DWORD errors = 0;
    ClearCommError(m_port, &errors, nullptr);
    return (errors & (CE_FRAME | CE_BREAK)) != 0;
}

CSerialPort::InputWait CWin32SerialPort::WaitForInput(CManualResetEvent& stop)
{
    if (m_port == INVALID_HANDLE_VALUE)
        return InputWait::Failed;
    if (!m_readPending) {
        std::memset(&m_read, 0, sizeof m_read);
        ResetEvent(m_readEvent);
        m_read.hEvent = m_readEvent;
        DWORD count = 0;
        if (ReadFile(m_port, m_chunk, READ_CHUNK, &count, &m_read)) {
            m_waiting.store(static_cast<int>(count));
            return InputWait::Readable;
        }
        if (GetLastError() != ERROR_IO_PENDING) {
            // A line error aborts reads until it is cleared, and its bytes are
            // lost; a read that fails without one has lost the port.
            DWORD errors = 0;
            if (!ClearCommError(m_port, &errors, nullptr) || errors == 0)
                return InputWait::Failed;
            m_waiting.store(0);
            return InputWait::Readable;
        }
        m_readPending = true;
    }
    switch (stop.WaitWithDescriptor(Waitable(m_readEvent), CManualResetEvent::Readiness::Readable,
                                    CManualResetEvent::INFINITE_WAIT)) {
    case CManualResetEvent::WaitResult::First:
        return InputWait::Stopped;
    case CManualResetEvent::WaitResult::Second:
        break;
    default:
        return InputWait::Failed;
    }
    DWORD count = 0;
    m_readPending = false;
    if (!GetOverlappedResult(m_port, &m_read, &count, FALSE))
        return InputWait::Failed;
    m_waiting.store(LineError() ? 0 : static_cast<int>(count));
    return InputWait::Readable;
}

int CWin32SerialPort::ReadAvailable(std::uint8_t* buffer, int capacity)
{
    if (m_port == INVALID_HANDLE_VALUE)
        return -1;
    const int n = std::min(m_waiting.exchange(0), capacity);
    if (n > 0)
        std::memcpy(buffer, m_chunk, static_cast<std::size_t>(n));
    return n;
}

bool CWin32SerialPort::Write(const std::uint8_t* bytes, int length, CManualResetEvent& stop, std::uint32_t timeoutMs)
{
    OVERLAPPED write {};
    ResetEvent(m_writeEvent);
    write.hEvent = m_writeEvent;
    DWORD written = 0;
    if (WriteFile(m_port, bytes, static_cast<DWORD>(length), &written, &write))
        return written == static_cast<DWORD>(length);
    if (GetLastError() != ERROR_IO_PENDING)
        return false;
    if (stop.WaitWithDescriptor(Waitable(m_writeEvent), CManualResetEvent::Readiness::Writable, timeoutMs)
        != CManualResetEvent::WaitResult::Second) {
        // The buffer is the caller's: the write must be over before it goes.
        CancelIoEx(m_port, &write);
        GetOverlappedResult(m_port, &write, &written, TRUE);
        return false;
    }
    return GetOverlappedResult(m_port, &write, &written, FALSE) && written == static_cast<DWORD>(length);
}

// A read still pending would write into m_chunk after the port is gone. The
// reader that started it may have ended: cancelled by its OVERLAPPED, not by thread.
void CWin32SerialPort::EndPendingRead()
{
    if (!m_readPending)
        return;
    CancelIoEx(m_port, &m_read);
    DWORD count = 0;
    GetOverlappedResult(m_port, &m_read, &count, TRUE);
    m_readPending = false;
}

void CWin32SerialPort::Close()
{
    if (m_port == INVALID_HANDLE_VALUE)
        return;
    EndPendingRead();
    CloseHandle(m_port);
    m_port = INVALID_HANDLE_VALUE;
    m_waiting.store(0);
}

bool CWin32SerialPort::IsOpen() const
{
    return m_port != INVALID_HANDLE_VALUE;
}
