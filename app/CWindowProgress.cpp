#include "app/CWindowProgress.h"

#include <QProgressBar>
#include <QThread>
#include <algorithm>

CWindowProgress::CWindowProgress(QProgressBar* bar) : m_bar(bar) {}

void CWindowProgress::SetRange(int low, int high)
{
    Queue({true, low, high});
}

void CWindowProgress::SetPos(int pos)
{
    Queue({false, pos, 0});
}

void CWindowProgress::Queue(const CChange& change)
{
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_changes.empty() && m_changes.back().range == change.range)
            m_changes.back() = change;
        else
            m_changes.push_back(change);
        first = m_changes.size() == 1;
    }
    if (QThread::currentThread() == m_bar->thread())
        Apply();
    else if (first)
        QMetaObject::invokeMethod(m_bar, [this] { Apply(); }, Qt::QueuedConnection);
}

void CWindowProgress::Apply()
{
    std::vector<CChange> changes;
    {
        std::lock_guard lock(m_mutex);
        changes.swap(m_changes);
    }
    for (const CChange& change : changes) {
        if (change.range) {
            // An empty range means nothing to do; the bar would show it as "busy"
            // and keep moving, so it shows an empty bar that stands still instead.
            m_bEmptyRange = change.high <= change.low;
            m_bar->setRange(change.low, m_bEmptyRange ? change.low + 1 : change.high);
            if (m_bEmptyRange)
                m_bar->setValue(change.low);
        } else if (!m_bEmptyRange) {
            m_bar->setValue(std::clamp(change.low, m_bar->minimum(), m_bar->maximum())); // the bar ignores values outside its range
        }
    }
}
