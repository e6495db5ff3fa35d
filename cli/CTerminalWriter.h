#pragma once

#include <cstdio>
#include <mutex>
#include <string>

// Standard error, shared by the message boxes and the progress bar. Messages
// may come from the link's threads while the bar is drawn, so every write
// happens whole under one lock, and a message never lands inside the bar's line.
class CTerminalWriter {
public:
    explicit CTerminalWriter(std::FILE* stream);
    virtual ~CTerminalWriter() = default;

    // Writes the text and a line feed on a line of its own.
    virtual void Line(const std::string& text);
    // Writes the text and leaves the line open (a question's prompt).
    virtual void Prompt(const std::string& text);
    // Redraws the bar's line in place, blanking what is left of a longer one
    // before it, within columns when the terminal's width is known.
    virtual void Bar(const std::string& text, int columns = 0);
    // Ends the bar's line, if one is drawn.
    virtual void EndBar();
    // From now on lines are kept back instead of written (--quiet); prompts still go out.
    void Hold();
    // Writes the kept lines when show is true, drops them otherwise, and stops holding.
    void EndHold(bool show);

private:
    void EndBarLocked();

    std::FILE* m_stream;
    std::mutex m_mutex;
    bool m_bBarShown = false;
    std::size_t m_barLength = 0;
    bool m_bHolding = false;
    std::string m_held;
};
