#pragma once

#include <QApplication>
#include <memory>

#include "app/model/WindowStart.h"

class CInterruptRequest;
class CTalvikDlg;

// The application object: builds the main window, runs it modally and ends
// the process when it closes.
class CTalvikApp : public QApplication {
public:
    CTalvikApp(int& argc, char** argv);
    ~CTalvikApp() override;

    // Runs the window. False: the application ends at once after the window closed.
    bool InitInstance();

    int ExitCode() const { return m_nExitCode; }
    // Looked at while the window runs: once set, the window ends after the work in hand.
    void SetInterrupt(const CInterruptRequest* interrupt) { m_interrupt = interrupt; }

private:
    static void SaveScreenshot(CTalvikDlg& dlg, const QString& path);

    CWindowStart m_start; // outlives the window
    void WatchInterrupt(CTalvikDlg& dlg);

    const CInterruptRequest* m_interrupt = nullptr;
    int m_nExitCode = 0;
};
