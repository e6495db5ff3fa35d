/*
 * Turns the command line into one modal run of the window and an exit status. Options are parsed,
 * prepared and applied to the window's model before the event loop starts, and a refusal at any
 * step prints its reason and ends the run. The outcome is left in m_nExitCode, since InitInstance
 * returns false on every path.
 */
#include "app/CTalvikApp.h"

#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "app/CTalvikDlg.h"
#include "app/StartOptions.h"
#include "operator/CInterruptRequest.h"
#include "operator/InterruptSignals.h"
#include "ports/CSystemPortSource.h"

namespace {

// Long enough for the first paint to finish.
constexpr int SCREENSHOT_DELAY_MS = 300;
// How often the window looks whether it was asked to end.
constexpr int INTERRUPT_WATCH_MS = 100;

} // namespace

CTalvikApp::CTalvikApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("talvik"));
    setWindowIcon(QIcon(QStringLiteral(":/talvik/talvik-32.png")));
}

CTalvikApp::~CTalvikApp() = default;

bool CTalvikApp::InitInstance()
{
    CStartOptions options;
    QString message;
    bool exitNow = false;
    if (!ParseStartOptions(arguments(), options, &message, &exitNow)) {
        // A message that ends the run by request goes to stdout with status 0; a parse error goes
        // to stderr with 2.
        std::fprintf(exitNow ? stdout : stderr, "%s\n", qPrintable(message));
        m_nExitCode = exitNow ? 0 : 2;
        return false;
    }
    std::string refusal;
    if (!m_start.Prepare(options, &refusal, &m_nExitCode)) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return false;
    }

    // Declared before dlg, so it is destroyed after the window that was given it.
    const CSystemPortSource ports;
    CTalvikDlg dlg(ports);
    if (!m_start.Apply(dlg.Model(), &refusal)) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        m_nExitCode = 2;
        return false;
    }
    dlg.Model().SetInterrupt(m_interrupt);
    WatchInterrupt(dlg);
    if (!options.screenshotPath.empty()) {
        const QString path = QString::fromStdString(options.screenshotPath);
        QTimer::singleShot(SCREENSHOT_DELAY_MS, &dlg, [&dlg, path] { SaveScreenshot(dlg, path); });
    }
    dlg.exec();
    return false;
}

void CTalvikApp::WatchInterrupt(CTalvikDlg& dlg)
{
    if (m_interrupt == nullptr)
        return;
    // The procedures stop between commands on their own; the window waits for
    // the one in hand, then ends. No box is waited for: the session may be ending.
    auto* watch = new QTimer(&dlg);
    QObject::connect(watch, &QTimer::timeout, &dlg, [this, &dlg] {
        // A tick that finds work in hand does nothing; the next one, 100 ms later, asks again.
        if (!m_interrupt->Requested() || dlg.IsWorking() || dlg.IsTableWriting())
            return;
        const int signal = m_interrupt->Reason();
        std::fprintf(stderr, "talvik: ended by %s after the command on the line; nothing more was sent\n",
                     InterruptName(signal).c_str());
        m_nExitCode = InterruptExitStatus(signal);
        // done() bypasses the MayClose() check in reject(), which could keep the window open.
        dlg.done(QDialog::Rejected);
    });
    watch->start(INTERRUPT_WATCH_MS);
}

void CTalvikApp::SaveScreenshot(CTalvikDlg& dlg, const QString& path)
{
    // A failed save is only reported; the exit status stays as it was.
    if (!dlg.grab().save(path))
        std::fprintf(stderr, "talvik: could not save %s\n", qPrintable(path));
    dlg.reject();
}
