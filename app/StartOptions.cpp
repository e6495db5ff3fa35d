/*
 * Turns the argument list into CStartOptions. The list is first rewritten so that the parser can
 * handle the optional image of --simulate, then parsed. Help, version, stray arguments and an
 * empty image name are dealt with in that order, each ending the call with a message. The options
 * are filled in only after all of these checks.
 */
#include "app/StartOptions.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "version/VersionText.h"

namespace {

const QString SIMULATE = QStringLiteral("simulate");
const QString SIMULATE_IMAGE = QStringLiteral("simulate-image");

// The parser knows no option with an optional value: "--simulate=IMAGE" is
// handed on as "--simulate --simulate-image IMAGE".
QStringList SplitOptionalValues(const QStringList& arguments)
{
    QStringList result;
    const QString prefix = QStringLiteral("--") + SIMULATE + u'=';
    for (const QString& argument : arguments) {
        // "--simulate=chip.bin" becomes "--simulate", "--simulate-image", "chip.bin". A bare
        // "--simulate" lacks the "=" and passes unchanged, while "--simulate=" yields an empty
        // third argument that ParseStartOptions refuses.
        if (argument.startsWith(prefix)) {
            result << QStringLiteral("--") + SIMULATE << QStringLiteral("--") + SIMULATE_IMAGE
                   << argument.mid(prefix.size());
        } else {
            result << argument;
        }
    }
    return result;
}

} // namespace

bool ParseStartOptions(const QStringList& arguments, CStartOptions& options, QString* message, bool* exitNow)
{
    *exitNow = false;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Checks and programs the configuration EEPROM of a Bluetooth controller."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Shows the version and the build stamp."));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Adds the serial port PATH to the port list and selects it."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption simulate(SIMULATE, QStringLiteral("Serves a simulated chip on a pseudo-terminal and selects it; "
                                                               "with =IMAGE its EEPROM is kept in the file IMAGE."));
    QCommandLineOption simulateImage(SIMULATE_IMAGE, QStringLiteral("The simulated chip's EEPROM file."), QStringLiteral("IMAGE"));
    simulateImage.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption trace(QStringLiteral("trace"), QStringLiteral("Records every packet exchanged with the chip in FILE."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Saves a picture of the window in FILE and ends."),
                                        QStringLiteral("FILE"));
    parser.addOptions({version, port, simulate, simulateImage, trace, screenshot});

    // parse() hands errors back, where process() would print them and end the program itself. An
    // unknown option wins over --help: the call then fails with *exitNow still false.
    if (!parser.parse(SplitOptionalValues(arguments))) {
        *message = parser.errorText();
        return false;
    }
    // addHelpOption() also registers --help-all, which the returned option does not cover, so it
    // is asked for by name.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // Without an application object the parser cannot name the program itself.
        *message = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                             QFileInfo(arguments.value(0, QStringLiteral("talvik"))).fileName());
        *exitNow = true;
        return false;
    }
    if (parser.isSet(version)) {
        *message = QString::fromStdString(VersionText("talvik"));
        *exitNow = true;
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *message = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        return false;
    }
    if (parser.isSet(simulateImage) && parser.value(simulateImage).isEmpty()) {
        *message = QStringLiteral("--simulate= needs a file name.");
        return false;
    }

    // Starting afresh keeps ports of an earlier call from piling up; a call that returned false
    // above has left the caller's options alone.
    options = CStartOptions{};
    for (const QString& path : parser.values(port))
        options.ports.push_back(path.toStdString());
    // The hidden option is accepted when typed directly too, and then turns the simulation on by
    // itself.
    options.simulate = parser.isSet(simulate) || parser.isSet(simulateImage);
    // value() gives an empty string for an option that was not set, which is how a bare --simulate
    // ends up without an image file.
    options.simulateImage = parser.value(simulateImage).toStdString();
    options.tracePath = parser.value(trace).toStdString();
    options.screenshotPath = parser.value(screenshot).toStdString();
    return true;
}
