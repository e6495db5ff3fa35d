#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/win32/CTalvikDlg.h"
#include "ports/CFixedPortSource.h"

// Answers every message box and open-file dialog that the window's thread
// opens, from a thread of its own, as an operator would click: a box's Yes
// or OK (or the answer queued for it), a file dialog's name typed and OK.
class CBoxAnswerer {
public:
    explicit CBoxAnswerer(DWORD windowThread);
    ~CBoxAnswerer();

    // The next question is answered No instead of Yes.
    void AnswerNextNo();
    // The next file dialog is given this path, or cancelled for std::nullopt.
    void ChooseNext(std::optional<std::string> path);

    // Every box seen, as "title|text"; file dialogs as "file dialog|title".
    std::vector<std::string> Seen() const;
    bool AnyOpen() const { return m_open.load(); }

private:
    void Watch();
    void Answer(HWND box);

    DWORD m_windowThread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_seen;
    std::deque<std::optional<std::string>> m_paths;
    int m_noAnswers = 0;
    std::set<HWND> m_answered;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The window over a fixed port list, made on the test's thread and driven
// through its messages; the test's thread runs the window's messages while it waits.
class CWindowDriver {
public:
    static constexpr DWORD IDLE_WAIT_MS = 30000;

    explicit CWindowDriver(std::vector<CPortEntry> ports);
    ~CWindowDriver();

    // Runs the window's messages until done() holds or the wait ends; false when it ended.
    bool PumpUntil(const std::function<bool()>& done, DWORD waitMs = IDLE_WAIT_MS);
    // Until no procedure runs, no change waits and no box is open.
    bool WaitIdle();
    // Clicks the control as BM_CLICK does and waits until its work has ended.
    bool Click(int id);
    // Types the characters into the control with the focus there, through the window's message loop.
    void Type(int id, const std::string& characters);
    // The key, pressed and released, through the message loop.
    void PressKey(UINT key);

    std::string Text(int id) const;
    void SetText(int id, const std::string& text);
    void SelectEntry(int id, int index);
    HWND Focus() const;
    int FocusId() const;
    // The control's rectangle in the window's client pixels.
    RECT ClientRect(int id) const;
    // Pixels of about this colour inside the rectangle of the window's face.
    int CountPixels(const RECT& area, COLORREF colour) const;

    CTalvikDlg& Dlg() { return *m_dlg; }
    CBoxAnswerer& Boxes() { return *m_boxes; }
    HWND Window() const { return m_dlg->Window(); }
    HWND Control(int id) const { return m_dlg->Control(id); }
    bool created = false;

private:
    CFixedPortSource m_source;
    std::unique_ptr<CTalvikDlg> m_dlg;
    std::unique_ptr<CBoxAnswerer> m_boxes;
};

// Dialog units to the window's pixels.
RECT DialogRect(HWND window, int x, int y, int width, int height);
