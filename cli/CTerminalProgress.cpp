#include "cli/CTerminalProgress.h"

#include "cli/CTerminalWriter.h"
#include "cli/ProgressLine.h"

namespace {
// Often enough for the rate and the time left to move, seldom enough that a
// fast 64K read does not flood the terminal.
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);
} // namespace

CTerminalProgress::CTerminalProgress(CTerminalWriter& writer, bool draw, std::function<int()> columns)
    : m_writer(writer), m_bDraw(draw), m_columns(std::move(columns))
{
}

void CTerminalProgress::NameWork(const std::string& name, int unitsPerByte)
{
    std::lock_guard lock(m_mutex);
    m_work = name;
    m_unitsPerByte = unitsPerByte;
}

void CTerminalProgress::SetRange(int low, int high)
{
    std::lock_guard lock(m_mutex);
    m_low = low;
    m_high = high;
    m_started = Clock::now();
    // Lets the next SetPos draw at once, even within the interval or at the position last drawn.
    m_bDrawnOnce = false;
}

void CTerminalProgress::SetPos(int pos)
{
    std::lock_guard lock(m_mutex);
    m_pos = pos;
    Draw();
}

int CTerminalProgress::Low() const { std::lock_guard lock(m_mutex); return m_low; }
int CTerminalProgress::High() const { std::lock_guard lock(m_mutex); return m_high; }
int CTerminalProgress::Pos() const { std::lock_guard lock(m_mutex); return m_pos; }

void CTerminalProgress::Draw()
{
    if (!m_bDraw)
        return;
    const Clock::time_point now = Clock::now();
    const bool atEnd = m_pos >= m_high;
    if (m_bDrawnOnce && m_pos == m_drawnPos)
        return;
    if (m_bDrawnOnce && !atEnd && now - m_drawn < REDRAW_INTERVAL)
        return;
    m_bDrawnOnce = true;
    m_drawn = now;
    m_drawnPos = m_pos;

    const bool bytes = m_unitsPerByte > 0;
    const int per = bytes ? m_unitsPerByte : 1;
    const long long done = (static_cast<long long>(m_pos) - m_low) / per;
    const long long total = (static_cast<long long>(m_high) - m_low) / per;
    const double seconds = std::chrono::duration<double>(now - m_started).count();
    // The width is asked at every drawing, so a resized terminal is followed at the next one.
    const int columns = m_columns ? m_columns() : 0;
    m_writer.Bar(ProgressLine(m_work, done, total, seconds, bytes, columns), columns);
}
