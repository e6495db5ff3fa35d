#pragma once

#include <QApplication>
#include <memory>

#include "link/CSerialPort.h"

class CInterruptRequest;
class CSimChip;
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
    bool StartSimulatedChip(const std::string& imagePath, std::string* error);
    static void SaveScreenshot(CTalvikDlg& dlg, const QString& path);

    std::unique_ptr<CSimChip> m_sim; // outlives the window, which may still talk to it
    std::unique_ptr<CInProcessPortName> m_simPort; // the chip's name as a port
    void WatchInterrupt(CTalvikDlg& dlg);

    const CInterruptRequest* m_interrupt = nullptr;
    int m_nExitCode = 0;
};
