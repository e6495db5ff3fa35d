#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/model/CDialogModel.h"
#include "app/model/CDialogView.h"
#include "app/model/CQueuedOperator.h"
#include "operator/CProgress.h"

// The window as a native Win32 dialog over the toolkit-free model: made from
// the control table as an in-memory template, run by its own message loop,
// with the hex filter ahead of the dialog's keyboard handling and the verdict
// painted onto the face.
class CTalvikDlg : public CDialogView {
public:
    // The message that carries PostToWindow's changes to the window's thread.
    static constexpr UINT WM_POSTED_CHANGES = WM_APP + 1;
    // The verdict's top-left corner, in dialog units: the free space above the
    // result text, clear of the file line and the action row in any font size.
    static constexpr int VERDICT_X_DLU = 240;
    static constexpr int VERDICT_Y_DLU = 109;

    explicit CTalvikDlg(const CPortSource& ports);
    ~CTalvikDlg() override;

    CTalvikDlg(const CTalvikDlg&) = delete;
    CTalvikDlg& operator=(const CTalvikDlg&) = delete;

    // Makes the window (shown) and runs the model's initialisation. False when the window could not be made.
    bool Create();
    // Runs the message loop until the window is gone; the process's quit ends it too.
    void Run();
    // Sees one queued message of the window's thread before it is dispatched:
    // the input lock, the hex filter, then the dialog's keyboard handling.
    // True when the message was taken here.
    bool PreTranslateMessage(MSG& msg);

    HWND Window() const { return m_hwnd; }
    // True when no change posted to the window waits to run.
    bool IsSettled()
    {
        std::lock_guard lock(m_postMutex);
        return m_posted.empty();
    }
    HWND Control(int id) const { return GetDlgItem(m_hwnd, id); }
    CDialogModel& Model() { return *m_model; }
    CQueuedOperator& Operator() { return *m_operator; }
    // Where the verdict is painted, in client pixels: its corner and the word's extent.
    RECT VerdictRect(bool pass) const;

    // Asked in place of the open-file dialog when set (a test's answers).
    void SetFileChooser(std::function<bool(const std::string& title, std::string& path)> chooser)
    {
        m_fileChooser = std::move(chooser);
    }
    // The window's thread ends its message loop when the window is gone.
    void QuitWhenGone() { m_quitWhenGone = true; }

    // CDialogView
    void ControlChanged(int id) override;
    void VerdictChanged() override;
    void BusyChanged() override;
    bool ChooseFile(const std::string& title, std::string& path) override;
    void PostToWindow(std::function<void()> change) override;

    // The common open-file dialog with the table's filters.
    static bool ChooseTextFile(HWND owner, const std::string& title, std::string& path);
    // The tool tip a list shows while closed: its chosen entry whole.
    std::string ListToolTip(int id) const;

private:
    class CProgressBar : public CProgress {
    public:
        explicit CProgressBar(CTalvikDlg& dlg) : m_dlg(dlg) {}
        void SetRange(int low, int high) override;
        void SetPos(int pos) override;

    private:
        CTalvikDlg& m_dlg;
    };

    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnCommand(int id, int code);
    void OnPaint();
    void PaintVerdict(HDC dc);
    void RunPostedChanges();
    void OnDestroy();
    bool ShowBox(MessageKind kind, const std::string& text, const std::string& title);
    std::string ControlText(int id) const;
    void FitDropDown(int id, const std::vector<std::wstring>& entries);
    bool IsOnWindowThread() const { return GetCurrentThreadId() == m_threadId; }

    const CPortSource& m_ports;
    HWND m_hwnd = nullptr;
    HWND m_toolTip = nullptr; // owned by the window: goes with it
    DWORD m_threadId;
    HICON m_hIcon = nullptr;
    HICON m_hSmallIcon = nullptr;
    std::unique_ptr<CQueuedOperator> m_operator;
    CProgressBar m_progressBar;
    std::unique_ptr<CDialogModel> m_model;
    std::function<bool(const std::string&, std::string&)> m_fileChooser;
    bool m_showingModel = false;
    bool m_quitWhenGone = false;

    std::mutex m_postMutex;
    std::deque<std::function<void()>> m_posted;
    bool m_gone = false; // no changes are taken any more
};
