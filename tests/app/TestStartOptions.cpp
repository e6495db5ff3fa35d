// The window's command line.
#include <QTest>

#include "app/StartOptions.h"

// Feeds argument lists to ParseStartOptions and checks its result together with the message and
// the exit flag. There are three outcomes: true means start the window with the options, false
// with the flag clear means a wrong command line, and false with the flag set means the message
// was asked for and the program should end. The flag is preset to the opposite of what a test
// expects, so a parser that forgets to set it fails.
class TestStartOptions : public QObject {
    Q_OBJECT
private slots:
    void ValidCommandLines_data();
    void ValidCommandLines();
    void WrongCommandLinesAreRefused_data();
    void WrongCommandLinesAreRefused();
    void HelpAndVersionEndAtOnce();
};

void TestStartOptions::ValidCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<bool>("simulate");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("trace");

    QTest::newRow("nothing") << QStringList{} << QStringList{} << false << "" << "";
    QTest::newRow("one port") << QStringList{"--port", "/dev/pts/4"} << QStringList{"/dev/pts/4"} << false << "" << "";
    // The path may follow as the next argument or after an equals sign. Repeating the option adds
    // ports in the order given.
    QTest::newRow("two ports, in order") << QStringList{"--port", "/dev/ttyUSB0", "--port=/tmp/p"}
                                         << QStringList{"/dev/ttyUSB0", "/tmp/p"} << false << "" << "";
    // Without an equals sign the option stands alone, and the image path stays empty.
    QTest::newRow("simulate") << QStringList{"--simulate"} << QStringList{} << true << "" << "";
    QTest::newRow("simulate with image") << QStringList{"--simulate=/tmp/chip.bin"} << QStringList{} << true
                                         << "/tmp/chip.bin" << "";
    QTest::newRow("trace and port") << QStringList{"--trace", "out.pcap", "--port", "/dev/ttyS0"}
                                    << QStringList{"/dev/ttyS0"} << false << "" << "out.pcap";
}

void TestStartOptions::ValidCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, ports);
    QFETCH(bool, simulate);
    QFETCH(QString, image);
    QFETCH(QString, trace);
    CStartOptions options;
    QString message;
    bool exitNow = true;
    // The first argument is the program's own name, which the parser must not take for an option
    // or a stray argument.
    QVERIFY2(ParseStartOptions(QStringList{"talvik"} + arguments, options, &message, &exitNow), qPrintable(message));
    QVERIFY(!exitNow);
    QStringList parsedPorts;
    for (const std::string& port : options.ports)
        parsedPorts << QString::fromStdString(port);
    QCOMPARE(parsedPorts, ports);
    QCOMPARE(options.simulate, simulate);
    QCOMPARE(QString::fromStdString(options.simulateImage), image);
    QCOMPARE(QString::fromStdString(options.tracePath), trace);
}

void TestStartOptions::WrongCommandLinesAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{"--bogus"};
    QTest::newRow("port without path") << QStringList{"--port"};
    // An equals sign with nothing after it is an error, unlike the bare --simulate accepted above.
    QTest::newRow("simulate with empty image") << QStringList{"--simulate="};
    // A device path needs --port before it and is not guessed to be a port.
    QTest::newRow("stray argument") << QStringList{"/dev/ttyS0"};
}

void TestStartOptions::WrongCommandLinesAreRefused()
{
    QFETCH(QStringList, arguments);
    CStartOptions options;
    QString message;
    bool exitNow = true;
    QVERIFY(!ParseStartOptions(QStringList{"talvik"} + arguments, options, &message, &exitNow));
    QVERIFY(!exitNow);
    QVERIFY(!message.isEmpty());
}

void TestStartOptions::HelpAndVersionEndAtOnce()
{
    CStartOptions options;
    QString message;
    bool exitNow = false;
    // Help gives false just as an error does, so a caller has to look at the flag to tell them
    // apart.
    QVERIFY(!ParseStartOptions({"talvik", "--help"}, options, &message, &exitNow));
    QVERIFY(exitNow);
    QVERIFY(message.contains(QStringLiteral("--simulate")));
    QVERIFY(!ParseStartOptions({"talvik", "--version"}, options, &message, &exitNow));
    QVERIFY(exitNow);
    // The version macro must be a string literal, because it is joined with its neighbours at
    // compile time.
    QVERIFY(message.startsWith(QStringLiteral("talvik " TALVIK_VERSION " (")));
}

// The parser needs no widgets, so this test runs without a display.
QTEST_GUILESS_MAIN(TestStartOptions)
#include "TestStartOptions.moc"
