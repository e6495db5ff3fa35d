#pragma once

#include <mutex>
#include <vector>

#include "operator/CProgress.h"

class QProgressBar;

// Moves the window's progress bar from any thread. Changes reach the bar on
// the window's thread in the order made; a run of positions (or of ranges)
// set before the window caught up collapses into the last one.
class CWindowProgress : public CProgress {
public:
    explicit CWindowProgress(QProgressBar* bar);

    void SetRange(int low, int high) override;
    void SetPos(int pos) override;

private:
    struct CChange {
        bool range;
        int low;  // or the position
        int high;
    };

    void Queue(const CChange& change);
    void Apply();

    QProgressBar* m_bar; // owned by the window
    bool m_bEmptyRange = false; // only touched on the bar's thread
    std::mutex m_mutex;
    std::vector<CChange> m_changes;
};
