#include "app/CTalvikApp.h"

#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "app/CTalvikDlg.h"
#include "app/StartOptions.h"
#include "operator/CInterruptRequest.h"
#include "operator/InterruptSignals.h"
#include "ports/CSystemPortSource.h"
#include "sim/CSimChip.h"
#include "simport/CSimulatedPort.h"
#include "tablefile/SameFile.h"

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
        std::fprintf(exitNow ? stdout : stderr, "%s\n", qPrintable(message));
        m_nExitCode = exitNow ? 0 : 2;
        return false;
    }
    // Refused before anything is opened for writing: the trace would truncate the image.
    if (!options.tracePath.empty() && !options.simulateImage.empty() &&
        SameFile(options.tracePath, options.simulateImage)) {
        std::fprintf(stderr, "talvik: the trace and the simulated chip's image are the same file, %s: nothing was done\n",
                     options.simulateImage.c_str());
        m_nExitCode = 2;
        return false;
    }
    if (options.simulate) {
        std::string error;
        if (!StartSimulatedChip(options.simulateImage, &error)) {
            std::fprintf(stderr, "talvik: the simulated chip did not start: %s\n", error.c_str());
            m_nExitCode = 1;
            return false;
        }
    }

    const CSystemPortSource ports;
    CTalvikDlg dlg(ports);
    for (const std::string& path : options.ports)
        dlg.AddPort(path);
    if (m_sim)
        dlg.AddPort(m_sim->SlavePath());
    if (!dlg.SetTracePath(options.tracePath)) {
        std::fprintf(stderr, "talvik: cannot write the trace %s\n", options.tracePath.c_str());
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
        if (!m_interrupt->Requested() || dlg.IsWorking() || dlg.IsTableWriting())
            return;
        const int signal = m_interrupt->Reason();
        std::fprintf(stderr, "talvik: ended by %s after the command on the line; nothing more was sent\n",
                     InterruptName(signal).c_str());
        m_nExitCode = InterruptExitStatus(signal);
        dlg.done(QDialog::Rejected);
    });
    watch->start(INTERRUPT_WATCH_MS);
}

bool CTalvikApp::StartSimulatedChip(const std::string& imagePath, std::string* error)
{
    CSimChip::Options simOptions;
    simOptions.imagePath = imagePath;
    simOptions.inProcess = true;
    m_sim = std::make_unique<CSimChip>(simOptions);
    if (m_sim->Start(error)) {
        m_simPort = ServeAsPort(*m_sim);
        return true;
    }
    m_sim.reset();
    return false;
}

void CTalvikApp::SaveScreenshot(CTalvikDlg& dlg, const QString& path)
{
    if (!dlg.grab().save(path))
        std::fprintf(stderr, "talvik: could not save %s\n", qPrintable(path));
    dlg.reject();
}
