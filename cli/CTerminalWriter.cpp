#include "cli/CTerminalWriter.h"

CTerminalWriter::CTerminalWriter(std::FILE* stream) : m_stream(stream) {}

void CTerminalWriter::Line(const std::string& text)
{
    std::lock_guard lock(m_mutex);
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

void CTerminalWriter::Bar(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    std::fputc('\r', m_stream);
    std::fputs(text.c_str(), m_stream);
    std::fflush(m_stream);
    m_bBarShown = true;
}

void CTerminalWriter::EndBar()
{
    std::lock_guard lock(m_mutex);
    EndBarLocked();
}

void CTerminalWriter::EndBarLocked()
{
    if (!m_bBarShown)
        return;
    std::fputc('\n', m_stream);
    std::fflush(m_stream);
    m_bBarShown = false;
}
