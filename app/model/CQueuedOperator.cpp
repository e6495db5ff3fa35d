#include "app/model/CQueuedOperator.h"


CQueuedOperator::CQueuedOperator(Poster post, std::function<bool()> onWindowThread, BoxShower showBox,
                                 std::string applicationName)
    : m_post(std::move(post)), m_onWindowThread(std::move(onWindowThread)), m_showBox(std::move(showBox)),
      m_applicationName(std::move(applicationName))
{
}

CQueuedOperator::~CQueuedOperator()
{
    Shutdown();
}

std::string CQueuedOperator::TitleFor(MessageKind kind, const std::string& caption) const
{
    if (!caption.empty())
        return caption;
    return kind == MessageKind::Error ? "error" : m_applicationName;
}

bool CQueuedOperator::Show(MessageKind kind, const std::string& text, const std::string& caption)
{
    const bool onWindowThread = m_onWindowThread();
    if (onWindowThread && m_showing) {
        // Asked from inside an open box's loop: waiting here would never end.
        return m_showBox(kind, text, TitleFor(kind, caption));
    }
    auto request = std::make_shared<CRequest>();
    request->kind = kind;
    request->text = text;
    request->title = TitleFor(kind, caption);
    std::future<bool> answer = request->answer.get_future();
    {
        std::lock_guard lock(m_mutex);
        if (m_shutdown)
            return false;
        m_waiting.push_back(request);
    }
    if (onWindowThread)
        ShowWaiting();
    else
        m_post([this] { ShowWaiting(); });
    return answer.get();
}

void CQueuedOperator::Shutdown()
{
    std::lock_guard lock(m_mutex);
    m_shutdown = true;
    for (const auto& request : m_waiting)
        request->answer.set_value(false);
    m_waiting.clear();
}

void CQueuedOperator::ShowWaiting()
{
    if (m_showing)
        return; // the open box's loop picks the request up when it closes
    m_showing = true;
    for (;;) {
        std::shared_ptr<CRequest> request;
        {
            std::lock_guard lock(m_mutex);
            if (m_waiting.empty())
                break;
            request = m_waiting.front();
            m_waiting.pop_front();
        }
        request->answer.set_value(m_showBox(request->kind, request->text, request->title));
    }
    m_showing = false;
}
