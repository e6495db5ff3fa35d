#include "link/linux/CLinuxSerialPort.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "link/CManualResetEvent.h"
#include "link/linux/LowLatency.h"
#include "operator/ImmediateStop.h"

namespace {

// The cause of a refused open, with what usually lies behind it.
std::string OpenFailureText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return "Permission denied: the user needs access to the serial device (on Debian, membership of the "
               "dialout group)";
    case EBUSY:
    case EWOULDBLOCK:
        return "Device or resource busy: another program holds the port";
    case ENOENT:
        return "No such file or directory: no device has this path";
    case ENXIO:
    case ENODEV:
        return "No such device: the adapter is unplugged or the port has no device behind it";
    case ENOTTY:
        return "Not a serial port: the path names no terminal device";
    default:
        return std::strerror(error);
    }
}

} // namespace

std::unique_ptr<CSerialPort> CreateSerialPort()
{
    return std::make_unique<CLinuxSerialPort>();
}

CLinuxSerialPort::~CLinuxSerialPort()
{
    Close();
}

bool CLinuxSerialPort::Open(const std::string& path)
{
    Close();
    // Non-blocking, so that neither a line without carrier nor a FIFO holds the open.
    m_openFailure.clear();
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_openFailure = OpenFailureText(errno);
        return false;
    }
    // TIOCEXCL keeps out other users, flock also root, who passes TIOCEXCL.
    if (!isatty(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        m_openFailure = OpenFailureText(errno);
        close(fd);
        return false;
    }
    m_fd = fd;
    // An immediate stop (a second SIGINT) still gives the flag back.
    CImmediateStop::Instance().HoldPort(m_fd);
    SaveLine(m_fd, m_savedLine);
    if (m_savedLine.valid)
        CImmediateStop::Instance().KeepLineSettings(m_fd, m_savedLine.bytes, sizeof m_savedLine.bytes);
    m_lowLatencyTurnedOn = TurnOnLowLatency(m_fd);
    return true;
}

CSerialPort::ConfigureResult CLinuxSerialPort::Configure(std::uint32_t speed)
{
    termios settings {};
    if (tcgetattr(m_fd, &settings) != 0)
        return ConfigureResult::GetStateFailed;
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD | CS8;
    settings.c_cflag &= ~(CRTSCTS | CSTOPB | PARENB);
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    // Bytes with a framing error or a break are dropped, as a line error ends a read.
    settings.c_iflag |= IGNBRK | IGNPAR;
    // With O_NONBLOCK: a read gives what has arrived, EAGAIN when nothing, 0 only on hang-up.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (tcsetattr(m_fd, TCSANOW, &settings) != 0)
        return ConfigureResult::SetStateFailed;
    switch (SetSerialSpeed(m_fd, speed)) {
    case SpeedResult::Set:
        return ConfigureResult::Ok;
    case SpeedResult::Refused:
        return ConfigureResult::SpeedRefused;
    default:
        return ConfigureResult::SetStateFailed;
    }
}

bool CLinuxSerialPort::UseHardwareFlowControl()
{
    termios settings {};
    if (tcgetattr(m_fd, &settings) != 0)
        return false;
    settings.c_cflag |= CRTSCTS;
    // tcsetattr succeeds when any part of the change was taken: read it back.
    // Speeds set through termios2 survive: the C library passes them on.
    if (tcsetattr(m_fd, TCSANOW, &settings) != 0 || tcgetattr(m_fd, &settings) != 0)
        return false;
    return (settings.c_cflag & CRTSCTS) != 0;
}

void CLinuxSerialPort::FlushInput()
{
    tcflush(m_fd, TCIFLUSH);
}

namespace {

CSerialPort::InputWait InputWaitOf(CManualResetEvent::WaitResult result, CSerialPort::InputWait ready)
{
    switch (result) {
    case CManualResetEvent::WaitResult::First:
        return CSerialPort::InputWait::Stopped;
    case CManualResetEvent::WaitResult::Second:
        return ready;
    case CManualResetEvent::WaitResult::Timeout:
        return CSerialPort::InputWait::TimedOut;
    default:
        return CSerialPort::InputWait::Failed;
    }
}

} // namespace

CSerialPort::InputWait CLinuxSerialPort::WaitForInput(CManualResetEvent& stop)
{
    return WaitForInputFor(stop, CManualResetEvent::INFINITE_WAIT);
}

CSerialPort::InputWait CLinuxSerialPort::WaitForInputFor(CManualResetEvent& stop, std::uint32_t timeoutMs)
{
    return InputWaitOf(stop.WaitWithDescriptor(m_fd, CManualResetEvent::Readiness::Readable, timeoutMs),
                       InputWait::Readable);
}

CSerialPort::InputWait CLinuxSerialPort::WaitForHangUp(CManualResetEvent& stop)
{
    return InputWaitOf(stop.WaitWithDescriptor(m_fd, CManualResetEvent::Readiness::HangUp,
                                               CManualResetEvent::INFINITE_WAIT),
                       InputWait::Failed);
}

int CLinuxSerialPort::ReadAvailable(std::uint8_t* buffer, int capacity)
{
    for (;;) {
        const ssize_t n = read(m_fd, buffer, static_cast<size_t>(capacity));
        if (n > 0)
            return static_cast<int>(n);
        if (n == 0)
            return -1; // the other side hung up
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

bool CLinuxSerialPort::Write(const std::uint8_t* bytes, int length, CManualResetEvent& stop, std::uint32_t timeoutMs)
{
    while (length > 0) {
        const ssize_t n = write(m_fd, bytes, static_cast<size_t>(length));
        if (n > 0) {
            bytes += n;
            length -= static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (stop.WaitWithDescriptor(m_fd, CManualResetEvent::Readiness::Writable, timeoutMs)
            != CManualResetEvent::WaitResult::Second)
            return false;
    }
    return true;
}

void CLinuxSerialPort::Close()
{
    if (m_fd < 0)
        return;
    if (m_lowLatencyTurnedOn)
        TurnOffLowLatency(m_fd);
    m_lowLatencyTurnedOn = false;
    RestoreLine(m_fd, m_savedLine);
    m_savedLine.valid = false;
    // The exclusive flag belongs to the terminal, not the descriptor: give it back.
    ioctl(m_fd, TIOCNXCL);
    CImmediateStop::Instance().ReleasePort(m_fd);
    close(m_fd);
    m_fd = -1;
}

bool CLinuxSerialPort::IsOpen() const
{
    return m_fd >= 0;
}
