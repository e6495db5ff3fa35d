#include "cli/CTerminalProgress.h"

#include <string>

#include "cli/CTerminalWriter.h"

namespace {
constexpr int BAR_CELLS = 40;
}

CTerminalProgress::CTerminalProgress(CTerminalWriter& writer, bool draw) : m_writer(writer), m_bDraw(draw) {}

void CTerminalProgress::SetRange(int low, int high)
{
    std::lock_guard lock(m_mutex);
    m_low = low;
    m_high = high;
    m_drawnCells = -1;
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
    const long long span = static_cast<long long>(m_high) - m_low;
    long long done = static_cast<long long>(m_pos) - m_low;
    if (done < 0)
        done = 0;
    if (span > 0 && done > span)
        done = span;
    const int cells = span > 0 ? static_cast<int>(done * BAR_CELLS / span) : BAR_CELLS;
    // Redrawn only when a cell changes, so a 64K read does not flood the terminal.
    if (cells == m_drawnCells)
        return;
    m_drawnCells = cells;
    const int percent = span > 0 ? static_cast<int>(done * 100 / span) : 100;
    std::string line = "[";
    line.append(static_cast<std::size_t>(cells), '#');
    line.append(static_cast<std::size_t>(BAR_CELLS - cells), ' ');
    line += "] " + std::to_string(percent) + "%";
    m_writer.Bar(line);
}
