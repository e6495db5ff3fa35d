#include "simport/CSimulatedPort.h"

#include "sim/CInProcessLine.h"
#include "sim/CSimChip.h"

CSimulatedPort::CSimulatedPort(CInProcessLine& line) : m_line(line) {}

CSimulatedPort::~CSimulatedPort()
{
    Close();
}

bool CSimulatedPort::Open(const std::string&)
{
    Close();
    // Cleared before Connect, so a signal from the new connection is not lost.
    m_input.Reset();
    m_open = m_line.Connect([this] { m_input.Set(); });
    return m_open;
}

CSerialPort::ConfigureResult CSimulatedPort::Configure(std::uint32_t speed)
{
    // Speed 0 is no line speed, as a real port refuses it.
    if (speed == 0)
        return ConfigureResult::SetStateFailed;
    m_line.SetSpeed(speed);
    return ConfigureResult::Ok;
}

void CSimulatedPort::FlushInput()
{
    m_line.Flush();
}

CSerialPort::InputWait CSimulatedPort::WaitForInput(CManualResetEvent& stop)
{
    for (;;) {
        // Reset before the look, so bytes that come right after it still wake the wait.
        m_input.Reset();
        // Stop is checked first and wins even when bytes are waiting.
        if (stop.IsSet())
            return InputWait::Stopped;
        if (m_line.HasInput())
            return InputWait::Readable;
        switch (stop.WaitEither(m_input, CManualResetEvent::INFINITE_WAIT)) {
        case CManualResetEvent::WaitResult::First:
            return InputWait::Stopped;
        case CManualResetEvent::WaitResult::Second:
            // A wake proves nothing by itself; the loop looks at the line again.
            continue;
        default:
            return InputWait::Failed;
        }
    }
}

int CSimulatedPort::ReadAvailable(std::uint8_t* buffer, int capacity)
{
    return m_line.Take(buffer, capacity);
}

bool CSimulatedPort::Write(const std::uint8_t* bytes, int length, CManualResetEvent& stop, std::uint32_t)
{
    return !stop.IsSet() && m_line.Send(bytes, static_cast<std::size_t>(length));
}

void CSimulatedPort::Close()
{
    // Only a port whose own Connect succeeded may disconnect. This also makes a second Close, such
    // as the destructor's, harmless.
    if (!m_open)
        return;
    m_line.Disconnect();
    m_open = false;
}

bool CSimulatedPort::IsOpen() const
{
    return m_open;
}

std::unique_ptr<CInProcessPortName> ServeAsPort(CSimChip& chip)
{
    CInProcessLine* line = chip.InProcessLine();
    if (!line)
        return nullptr;
    // Each call of the factory makes a new port on the same line.
    return std::make_unique<CInProcessPortName>(chip.SlavePath(),
                                                [line] { return std::make_unique<CSimulatedPort>(*line); });
}
