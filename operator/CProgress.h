#pragma once

// The progress indicator that long procedures move. Called from the
// procedure's thread, which need not be the window's.
class CProgress {
public:
    virtual ~CProgress() = default;
    virtual void SetRange(int low, int high) = 0;
    virtual void SetPos(int pos) = 0;
};
