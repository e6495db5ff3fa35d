#include <QStringList>
#include <cstdio>

#include "app/CTalvikApp.h"
#include "app/StartOptions.h"
#include "operator/CInterruptRequest.h"
#include "operator/InterruptSignals.h"
#include "operator/StandardDescriptors.h"

int main(int argc, char** argv)
{
    OpenMissingStandardDescriptors();
    // Help and the version need no display: answer them before the window system is reached.
    // Anything else is parsed by the application, once the toolkit has taken its own options.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    CStartOptions options;
    QString message;
    bool exitNow = false;
    if (!ParseStartOptions(arguments, options, &message, &exitNow) && exitNow) {
        std::printf("%s\n", qPrintable(message));
        return 0;
    }

    // Before any thread: SIGTERM and SIGHUP (and SIGINT) end the window once the command on the line is done.
    CInterruptRequest interrupt;
    const CInterruptSignals interruptSignals(interrupt, {});
    CTalvikApp app(argc, argv);
    app.SetInterrupt(&interrupt);
    app.InitInstance();
    return app.ExitCode();
}
