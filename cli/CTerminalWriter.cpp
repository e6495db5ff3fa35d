#include "cli/CTerminalWriter.h"

CTerminalWriter::CTerminalWriter(std::FILE* stream) : m_stream(stream) {}

void CTerminalWriter::Line(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    if (m_bHolding) {
        m_held += text + "\n";
        return;
    }
    EndBarLocked();
    std::fputs(text.c_str(), m_stream);
    std::fputc('\n', m_stream);
    std::fflush(m_stream);
}

void CTerminalWriter::Prompt(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    EndBarLocked();
    std::fputs(text.c_str(), m_stream);
    std::fflush(m_stream);
}

void CTerminalWriter::Bar(const std::string& text, int columns)
{
    std::lock_guard lock(m_mutex);
    std::string line = text;
    std::size_t blank = m_bBarShown ? m_barLength : 0;
    if (columns > 1 && blank > static_cast<std::size_t>(columns - 1))
        blank = static_cast<std::size_t>(columns - 1);
    if (line.size() < blank)
        line.append(blank - line.size(), ' ');
    std::fputc('\r', m_stream);
    std::fputs(line.c_str(), m_stream);
    m_barLength = text.size();
    std::fflush(m_stream);
    m_bBarShown = true;
}

void CTerminalWriter::EndBar()
{
    std::lock_guard lock(m_mutex);
    EndBarLocked();
}

// The caller must hold m_mutex; it is not recursive, so the locking methods here call this and not
// EndBar.
void CTerminalWriter::EndBarLocked()
{
    if (!m_bBarShown)
        return;
    std::fputc('\n', m_stream);
    std::fflush(m_stream);
    m_bBarShown = false;
}

void CTerminalWriter::Hold()
{
    std::lock_guard lock(m_mutex);
    m_bHolding = true;
}

void CTerminalWriter::EndHold(bool show)
{
    std::lock_guard lock(m_mutex);
    if (show && !m_held.empty()) {
        EndBarLocked();
        std::fputs(m_held.c_str(), m_stream);
        std::fflush(m_stream);
    }
    m_held.clear();
    m_bHolding = false;
}
