#pragma once

#include <string>

// The four kinds of message box the tool shows.
enum class MessageKind { Plain, Warning, Error, Question };

// How the core reaches the operator. The window, the command-line tool and the
// tests each implement it. Show may be called from any thread, also from a
// link's reader or writer thread; it returns once the operator has seen the
// message (for a question: answered it).
class COperator {
public:
    virtual ~COperator() = default;

    // An empty caption stands for the application's name.
    // Returns true only for a question answered Yes.
    virtual bool Show(MessageKind kind, const std::string& text, const std::string& caption) = 0;

    void Plain(const std::string& text, const std::string& caption = {}) { Show(MessageKind::Plain, text, caption); }
    void Warning(const std::string& text) { Show(MessageKind::Warning, text, {}); }
    void Error(const std::string& text) { Show(MessageKind::Error, text, "error"); }
    bool Question(const std::string& text, const std::string& caption) { return Show(MessageKind::Question, text, caption); }
};
