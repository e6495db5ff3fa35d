#pragma once

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "operator/COperator.h"

// Message boxes owned by the window, whichever toolkit draws them. Show may
// be called from any thread: the box always opens on the window's thread and
// a caller on another thread waits for the answer. Requests are shown one
// after another in the order asked, also when one arrives while another box
// is open.
class CQueuedOperator : public COperator {
public:
    // Shows one box on the window's thread; true for Yes.
    using BoxShower = std::function<bool(MessageKind kind, const std::string& text, const std::string& title)>;

    // Runs a change on the window's thread later (the view's PostToWindow).
    using Poster = std::function<void(std::function<void()>)>;

    // post carries the requests to the window's thread; onWindowThread tells
    // whether the caller is on it. What they reach must outlive this.
    CQueuedOperator(Poster post, std::function<bool()> onWindowThread, BoxShower showBox, std::string applicationName);
    ~CQueuedOperator() override;

    bool Show(MessageKind kind, const std::string& text, const std::string& caption) override;

    // The window is going away: every waiting request is answered No at once
    // (shown to nobody), and so is every later one.
    void Shutdown();

    // The box's title: the caption, or the application's name ("error" for an error) when there is none.
    std::string TitleFor(MessageKind kind, const std::string& caption) const;

private:
    struct CRequest {
        MessageKind kind;
        std::string text;
        std::string title;
        std::promise<bool> answer;
    };

    void ShowWaiting();

    Poster m_post;
    std::function<bool()> m_onWindowThread;
    BoxShower m_showBox;
    std::string m_applicationName;
    std::mutex m_mutex;
    std::deque<std::shared_ptr<CRequest>> m_waiting;
    bool m_shutdown = false;
    bool m_showing = false; // only touched on the window's thread
};
