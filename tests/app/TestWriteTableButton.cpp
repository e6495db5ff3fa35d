// Table writing end to end: its runs on the wire, its boxes, its button, and the window meanwhile.
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

#include "tests/app/CChipWindow.h"

namespace {

// Boxes are compared as caption, bar, text. This one has its own caption where the others show
// "app", and the space before the line break belongs to the text.
const std::string QUESTION = "Write E2PROM Table|Write the selected file to E2PROM! \nAre you sure?";

// Copies n bytes beginning at from: Slice(image, 80, 20) gives bytes 80 to 99. The caller must
// keep from + n within the size, as nothing is checked here.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t n)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// Builds the bytes expected on the wire for one run, in the type that the recorded commands are
// compared in.
QByteArray Write(std::uint16_t address, const Bytes& data)
{
    return ToQt(WriteCommand(OCF_WRITE_EEPROM, address, data));
}

// The buttons that reach the chip, other than "Write Table".
const int CHIP_BUTTONS[] = {IDC_VERIFY,       IDC_DUMP,          IDC_CHANGE_NAME,      IDC_READ_E2PROM,
                            IDC_WRITE_E2PROM, IDC_READ_MEMORY,   IDC_WRITE_MEMORY,     IDC_BACK_DEFAULT_512,
                            IDC_BACK_DEFAULT_1024, IDC_CLEAR_LOWER_3K};

} // namespace

// Click() is used where the outcome is checked after the write, and Press() where the test looks
// at the window while the write is still going on.
class TestWriteTableButton : public QObject {
    Q_OBJECT
private slots:
    void WritesTheTableInRuns_data();
    void WritesTheTableInRuns();
    void AnsweringNoSendsNothing();
    void EmptyTableIsRefusedBeforeTheQuestion();
    void WindowStaysUsableButRefusesTheChipDuringAWrite();
    void ClosingWaitsForTheWrite();
};

void TestWriteTableButton::WritesTheTableInRuns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<int>("fault"); // -1: none
    QTest::addColumn<int>("faultAt");
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<int>("barMax");
    QTest::addColumn<int>("barValue");
    QTest::addColumn<QString>("lastBox");

    const Bytes image = PatternImage(2048);
    const QString ok = QStringLiteral("app|Write Table OK!");
    const QString failed = QStringLiteral("app|Write EEPROM Table Fail!");
    // Two hexadecimal characters make one byte, so 100 bytes give a table of 200 characters. The
    // bar counts characters, not bytes.
    const QString twoHundred = QString::fromStdString(TableOf(Slice(image, 0, 100)));
    // A run carries at most 80 bytes, so 100 bytes take two: 80 at address 0 and the other 20 at
    // 0x0050, which is 80.
    const QList<QByteArray> twoRuns{Write(0x0000, Slice(image, 0, 80)), Write(0x0050, Slice(image, 80, 20))};

    QTest::newRow("200 characters") << twoHundred << 2 << -1 << 0 << twoRuns << 200 << 200 << ok;
    QString tenPairs = QString::fromStdString(TableOf(Slice(image, 0, 10)));
    // The fourth pair starts at character 3 * 2 = 6 and stands for byte 3. That address is left
    // alone, so one run ends at byte 2 and the next begins at address 4, while the bar still
    // counts all 20 characters.
    tenPairs.replace(6, 2, QStringLiteral("**"));
    QTest::newRow("** as the fourth of ten pairs")
        << tenPairs << 2 << -1 << 0
        << QList<QByteArray>{Write(0x0000, Slice(image, 0, 3)), Write(0x0004, Slice(image, 4, 6))} << 20 << 20 << ok;
    // Four pairs stand for addresses 0 to 3. Address 1 is skipped, so 0x11 goes out alone and 0x50
    // and 0x22 follow together from address 2.
    QTest::newRow("*5 left out, 5* written as 50") << "11*55*22" << 2 << -1 << 0
                                                   << QList<QByteArray>{Write(0x0000, {0x11}), Write(0x0002, {0x50, 0x22})}
                                                   << 8 << 8 << ok;
    // Nothing is sent and the bar stays at 0 of 6, yet the write still ends with the OK box.
    QTest::newRow("only ** pairs") << "******" << 2 << -1 << 0 << QList<QByteArray>{} << 6 << 0 << ok;
    QList<QByteArray> oneK;
    // Twelve full runs cover 960 bytes and a thirteenth carries the last 64, so no run goes past
    // the 1024 bytes of the chip.
    for (std::uint16_t at = 0; at < 1024; at += 80)
        oneK << Write(at, Slice(image, at, std::min<std::size_t>(80, 1024 - at)));
    // The bar's range is cut to what fits, 1024 * 2 = 2048, instead of the table's 3000
    // characters. The box gives the rest as 1500 - 1024 = 476 bytes.
    QTest::newRow("longer than the selected 1K") << QString::fromStdString(TableOf(Slice(image, 0, 1500))) << 0 << -1
                                                 << 0 << oneK << 2048 << 2048
                                                 << "app|The table holds 1500 bytes, more than the 1K EEPROM: only "
                                                    "its first 1024 bytes were written, the other 476 bytes of the "
                                                    "table were left out.";
    // Faults count commands from 0, so 1 is the second run. It is sent and then refused, and the
    // bar stays at the 160 characters of the first run.
    QTest::newRow("second run fails") << twoHundred << 2 << int(SimFault::Kind::Status) << 1 << twoRuns << 200 << 160
                                      << failed;
    // Only the first command is expected: after a failed run the write stops and sends no more.
    // The bar never leaves 0.
    QTest::newRow("chip hangs up at the first run") << twoHundred << 2 << int(SimFault::Kind::HangUp) << 0
                                                    << twoRuns.mid(0, 1) << 200 << 0 << failed;
    QTest::newRow("last run never answered") << twoHundred << 2 << int(SimFault::Kind::NoAnswer) << 1 << twoRuns << 200
                                             << 160 << failed;
}

void TestWriteTableButton::WritesTheTableInRuns()
{
    QFETCH(QString, table);
    QFETCH(int, sizeIndex);
    QFETCH(int, fault);
    QFETCH(int, faultAt);
    QFETCH(QList<QByteArray>, commands);
    QFETCH(int, barMax);
    QFETCH(int, barValue);
    QFETCH(QString, lastBox);

    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    QVERIFY(w.LoadTable(table.toStdString()));
    w.dlg.m_comboE2promSize->setCurrentIndex(sizeIndex);
    if (fault >= 0)
        w.chip.AddFault(FaultAt(static_cast<SimFault::Kind>(fault), faultAt));

    QVERIFY(w.Click(IDC_WRITE_TABLE));
    QCOMPARE(Sent(w.chip), commands);
    // Nothing to write leaves the bar empty and still (a range of 0 to 0 would show "busy").
    QCOMPARE(w.Bar()->maximum(), barMax == 0 ? 1 : barMax);
    QCOMPARE(w.Bar()->value(), barValue);
    const std::vector<std::string> boxes = w.Boxes();
    QVERIFY(boxes.size() >= 2);
    QCOMPARE(boxes.front(), QUESTION);
    // A failure says why below the box's own first line.
    QCOMPARE(QString::fromStdString(boxes.back()).section(QLatin1Char('\n'), 0, 0), lastBox);
    if (lastBox == QLatin1String("app|Write EEPROM Table Fail!"))
        QVERIFY(std::find(boxes.begin(), boxes.end(), "app|Write Table OK!") == boxes.end());
    QVERIFY(w.dlg.m_btnWriteTable->isEnabled());
    QVERIFY(!w.dlg.IsTableWriting());
}

void TestWriteTableButton::AnsweringNoSendsNothing()
{
    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    QVERIFY(w.LoadTable("0102"));
    // A mark on the bar: it must still read 42 of 100 at the end, so a No leaves even the progress
    // untouched.
    w.Bar()->setValue(42);
    w.boxes.QueueAnswer(QMessageBox::No);

    QVERIFY(w.Click(IDC_WRITE_TABLE));
    QCOMPARE(w.Boxes(), std::vector<std::string>{QUESTION});
    QCOMPARE(w.chip.CommandCount(), std::size_t(0));
    QCOMPARE(w.Bar()->maximum(), 100);
    QCOMPARE(w.Bar()->value(), 42);
    QVERIFY(w.dlg.m_btnWriteTable->isEnabled());
}

void TestWriteTableButton::EmptyTableIsRefusedBeforeTheQuestion()
{
    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    // Loading succeeds because a comment is valid text. It yields no bytes, and that is noticed
    // only when the button is pressed.
    QVERIFY(w.LoadTable("; nothing but a comment\n"));

    QVERIFY(w.Click(IDC_WRITE_TABLE));
    // The refusal is the only box, so the user is never asked to confirm a write of nothing.
    QCOMPARE(w.Boxes(), std::vector<std::string>{"app|The EEPROM table holds no bytes: there is nothing to write!"});
    QCOMPARE(w.chip.CommandCount(), std::size_t(0));
    QVERIFY(w.dlg.m_btnWriteTable->isEnabled());
}

void TestWriteTableButton::WindowStaysUsableButRefusesTheChipDuringAWrite()
{
    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    // 400 bytes make five runs of 80, or 800 characters on the bar.
    const Bytes image = PatternImage(400);
    QVERIFY(w.LoadTable(TableOf(image)));
    // Both faults hold back the chip's answers, so that the write is still going on while all the
    // buttons below are tried.
    w.chip.AddFault(SlowAnswers(0xFC27, 150));
    w.chip.AddFault(HeldAnswer(0xFC27));
    QSignalSpy bar(w.Bar(), &QProgressBar::valueChanged);

    w.Press(IDC_WRITE_TABLE);
    // The write begins after Press() has returned, so the disabled button is awaited, not checked
    // at once.
    QVERIFY(QTest::qWaitFor([&] { return !w.dlg.m_btnWriteTable->isEnabled(); }));
    QVERIFY(w.dlg.IsTableWriting());
    QVERIFY(!w.dlg.IsInputLocked());

    const std::size_t dialogs = w.dialogTitles.size();
    for (int id : CHIP_BUTTONS) {
        const std::size_t before = w.boxes.Count();
        w.Press(id);
        // Each press must bring exactly one new box, and that box must be gone before the next
        // press, because an open modal box would keep the click from its button.
        QVERIFY(QTest::qWaitFor([&] { return w.boxes.Count() == before + 1 && !QApplication::activeModalWidget(); }));
        QCOMPARE(w.LastBox(), std::string("app|") + CDialogModel::TABLE_WRITE_RUNNING_TEXT);
    }
    QCOMPARE(w.dialogTitles.size(), dialogs); // the dump refused before its dialog

    // Loading stays allowed; the write goes on with the table it started with.
    QVERIFY(w.LoadTable(std::string(800, 'F')));
    // Loading a table must not switch the button back on while the old write runs.
    QVERIFY(!w.dlg.m_btnWriteTable->isEnabled());
    QVERIFY(w.dlg.IsTableWriting());

    QVERIFY(w.WaitIdle());
    QVERIFY(QTest::qWaitFor([&] { return !w.dlg.IsTableWriting(); }));
    QCOMPARE(w.LastBox(), std::string("app|Write Table OK!"));
    QVERIFY(w.dlg.m_btnWriteTable->isEnabled());
    // Only the write's five runs reached the chip.
    QCOMPARE(w.chip.CommandCount(), std::size_t(5));
    // The table loaded meanwhile was 400 bytes of 0xFF, so this match shows that the write kept
    // its own copy.
    QVERIFY(w.chip.Eeprom(0, 400) == image);
    // The bar followed the runs.
    QVERIFY(bar.count() >= 3);
    QCOMPARE(w.Bar()->value(), 800);
}

void TestWriteTableButton::ClosingWaitsForTheWrite()
{
    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    // 240 bytes take three runs, which with the delayed answers leaves time to try closing the
    // window.
    QVERIFY(w.LoadTable(TableOf(PatternImage(240))));
    w.chip.AddFault(SlowAnswers(0xFC27, 150));
    w.chip.AddFault(HeldAnswer(0xFC27));

    w.Press(IDC_WRITE_TABLE);
    QVERIFY(QTest::qWaitFor([&] { return w.dlg.IsTableWriting() && !w.dlg.m_btnWriteTable->isEnabled(); }));
    // A refused close also explains itself in a box, unlike a refusal that only ignores the
    // request.
    QVERIFY(!w.dlg.close());
    QVERIFY(w.dlg.isVisible());
    QCOMPARE(w.LastBox(), std::string("app|") + CDialogModel::TABLE_WRITE_CLOSE_TEXT);
    QTest::keyClick(&w.dlg, Qt::Key_Escape);
    // Escape may bring up a box of its own, so the test waits until none is open before looking at
    // the window.
    QVERIFY(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }));
    QVERIFY(w.dlg.isVisible());

    // The box with the result must be answered as well, because the window can close only after
    // that.
    QVERIFY(QTest::qWaitFor([&] { return !w.dlg.IsWorking() && !QApplication::activeModalWidget(); }));
    QCOMPARE(w.LastBox(), std::string("app|Write Table OK!"));
    QVERIFY(w.dlg.close());
    QVERIFY(!w.dlg.isVisible());
}

QTEST_MAIN(TestWriteTableButton)
#include "TestWriteTableButton.moc"
