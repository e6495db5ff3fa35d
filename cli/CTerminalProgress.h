#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "operator/CProgress.h"

class CTerminalWriter;

// The progress bar of the window, drawn on standard error when that is a
// terminal; logs and pipes get none of it. On the terminal it names the work
// and shows the bytes done, the rate and the time left. Its last range and
// position are kept either way, since they alone tell how far a restore went.
class CTerminalProgress : public CProgress {
public:
    // columns answers the terminal's width at each drawing (0: unknown).
    CTerminalProgress(CTerminalWriter& writer, bool draw, std::function<int()> columns = {});

    // Names the work that the next range measures. unitsPerByte: how many of
    // the procedure's units make one byte (two table characters do); 0 when
    // they are no bytes (the steps of a restore).
    void NameWork(const std::string& name, int unitsPerByte);

    void SetRange(int low, int high) override;
    void SetPos(int pos) override;

    int Low() const;
    int High() const;
    int Pos() const;

private:
    using Clock = std::chrono::steady_clock;

    void Draw();

    CTerminalWriter& m_writer;
    const bool m_bDraw;
    const std::function<int()> m_columns;
    mutable std::mutex m_mutex;
    std::string m_work;
    int m_unitsPerByte = 1;
    int m_low = 0;
    int m_high = 100;
    int m_pos = 0;
    Clock::time_point m_started = Clock::now();
    Clock::time_point m_drawn{};
    bool m_bDrawnOnce = false;
    int m_drawnPos = 0;
};
