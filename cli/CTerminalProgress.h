#pragma once

#include <mutex>

#include "operator/CProgress.h"

class CTerminalWriter;

// The progress bar of the window, drawn on standard error when that is a
// terminal; logs and pipes get none of it. Its last range and position are
// kept either way, since they alone tell how far a restore went.
class CTerminalProgress : public CProgress {
public:
    CTerminalProgress(CTerminalWriter& writer, bool draw);

    void SetRange(int low, int high) override;
    void SetPos(int pos) override;

    int Low() const;
    int High() const;
    int Pos() const;

private:
    void Draw();

    CTerminalWriter& m_writer;
    const bool m_bDraw;
    mutable std::mutex m_mutex;
    int m_low = 0;
    int m_high = 100;
    int m_pos = 0;
    int m_drawnCells = -1;
};
