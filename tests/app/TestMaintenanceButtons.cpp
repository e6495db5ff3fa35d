// The dump, the two restores and the clear, end to end through the window.
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <filesystem>

#include "tablefile/DumpFile.h"
#include "tests/app/CChipWindow.h"

namespace {

const std::string DUMP_TITLE = "Create a file to save E2PROM table";
const std::string RESTORE_QUESTION = "Back Default|All settings you modify will be erased! \nAre you sure?";
const std::string CLEAR_QUESTION = "Clear E2PROM|Clear lower 3K E2PROM! \nAre you sure?";

// The expected dump is formatted by the program's own FormatDumpListing from the image put into
// the chip. The tests thereby check which bytes reach the file, not how a line of the listing
// looks.
std::string Listing(const Bytes& image, int size)
{
    return FormatDumpListing(image.data(), size);
}

} // namespace

class TestMaintenanceButtons : public QObject {
    Q_OBJECT
private slots:
    void DumpWritesTheFileByTheTxtRule_data();
    void DumpWritesTheFileByTheTxtRule();
    void CancelledDumpSendsNothing();
    void FailedDumpLeavesTheFileAlone_data();
    void FailedDumpLeavesTheFileAlone();
    void LongDumpMovesTheBarWhileItRuns();
    void TheRealDumpDialogTakesANewName();
    void RestoreSendsItsStepsAndShowsOnlyTheBar_data();
    void RestoreSendsItsStepsAndShowsOnlyTheBar();
    void ClearFillsTheLower3k_data();
    void ClearFillsTheLower3k();
};

// sizeIndex picks an entry of the size list, and 1024 << sizeIndex is its number of bytes: 0 is
// 1K, 2 is 4K and 6, used by the long dump, is 64K.
void TestMaintenanceButtons::DumpWritesTheFileByTheTxtRule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("sizeIndex");

    QTest::newRow("dump gets .txt, 4K") << "dump" << "dump.txt" << 2;
    QTest::newRow(".TXT kept") << "a.TXT" << "a.TXT" << 0;
    QTest::newRow(".text gets .txt") << "a.text" << "a.text.txt" << 0;
    // This name is left alone although .txt is not at its very end, while .text above gets the
    // ending added, so the rule is not a plain test for the ending.
    QTest::newRow(".txt1 kept") << "a.txt1" << "a.txt1" << 0;
}

void TestMaintenanceButtons::DumpWritesTheFileByTheTxtRule()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(int, sizeIndex);

    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    const Bytes image = w.HoldImage(65536);
    w.dlg.m_comboE2promSize->setCurrentIndex(sizeIndex);
    const std::string path = w.folder + "/" + written.toStdString();
    w.ChooseNext(w.folder + "/" + typed.toStdString());

    QVERIFY(w.Click(IDC_DUMP));
    QCOMPARE(w.dialogTitles, std::vector<QString>{QString::fromStdString(DUMP_TITLE)});
    // The chip is read in blocks of 128 bytes: index 2 gives 4096 bytes and 32 commands, index 0
    // gives 1024 bytes and 8.
    const int size = 1024 << sizeIndex;
    QCOMPARE(w.chip.CommandCount(), std::size_t(size / 128));
    QVERIFY(ReadWholeFile(path) == Listing(image, size));
    // Exactly one file may be left in the folder: neither one under the name as typed nor a
    // leftover of writing may stand beside the dump.
    QCOMPARE(std::distance(std::filesystem::directory_iterator(w.folder), std::filesystem::directory_iterator()), 1);
    QCOMPARE(w.Boxes(), std::vector<std::string>{"app|" + path + " is saved successfully!"});
    QVERIFY(w.dlg.m_btnDump->isEnabled());
}

void TestMaintenanceButtons::CancelledDumpSendsNothing()
{
    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    w.ChooseNext(std::nullopt);
    QVERIFY(w.Click(IDC_DUMP));
    QCOMPARE(w.dialogTitles.size(), std::size_t(1));
    QCOMPARE(w.chip.CommandCount(), std::size_t(0));
    QVERIFY(w.Boxes().empty());
    QVERIFY(w.dlg.m_btnDump->isEnabled());
    QCOMPARE(w.Bar()->maximum(), 100);
}

void TestMaintenanceButtons::FailedDumpLeavesTheFileAlone_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("at");

    QTest::newRow("first read status") << int(SimFault::Kind::Status) << 0;
    QTest::newRow("chip hangs up in the middle") << int(SimFault::Kind::HangUp) << 5;
    QTest::newRow("short answer") << int(SimFault::Kind::ShortData) << 3;
}

void TestMaintenanceButtons::FailedDumpLeavesTheFileAlone()
{
    QFETCH(int, fault);
    QFETCH(int, at);

    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    // at counts from 0, so 3 fails the fourth read. The 10 is the number of data bytes a short
    // answer keeps of the 128 asked.
    w.chip.AddFault(FaultAt(static_cast<SimFault::Kind>(fault), at, 10));
    // The name already has its ending, so the dump aims at this very file, and emptying it before
    // the reads had ended would lose the old text.
    const std::string path = w.temp.Write("keep.txt", "an earlier dump");
    w.ChooseNext(path);

    QVERIFY(w.Click(IDC_DUMP));
    QCOMPARE(w.chip.CommandCount(), std::size_t(at + 1));
    QCOMPARE(ReadWholeFile(path), std::string("an earlier dump"));
    // Why the read failed goes below the box's own first line.
    QCOMPARE(w.LastBox().substr(0, w.LastBox().find('\n')), std::string("app|Dump eeprom fail!"));
    QVERIFY(w.dlg.m_btnDump->isEnabled());
    // The bar stays at the bytes read before the failure: with at = 5 that is 640, with 0 it is 0.
    QCOMPARE(w.Bar()->value(), 128 * at);
}

void TestMaintenanceButtons::LongDumpMovesTheBarWhileItRuns()
{
    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    const Bytes image = w.HoldImage(65536);
    // Slow answers stretch the 65536 / 128 = 512 reads, so that the timer below finds the bar in
    // between.
    w.chip.AddFault(SlowAnswers(0xFC29, 1));
    w.dlg.m_comboE2promSize->setCurrentIndex(6);
    const std::string path = w.folder + "/all.txt";
    w.ChooseNext(path);

    std::vector<int> positions;
    bool disabledMeanwhile = false;
    // The timer fires only while an event loop runs, so its samples also show that the window
    // keeps handling events during the dump. Its lambda refers to the locals above, which outlive
    // the timer.
    QTimer sample;
    connect(&sample, &QTimer::timeout, [&] {
        positions.push_back(w.Bar()->value());
        disabledMeanwhile = disabledMeanwhile || !w.dlg.m_btnDump->isEnabled();
    });
    sample.start(2);
    QVERIFY(w.Click(IDC_DUMP));
    sample.stop();

    const auto between = std::count_if(positions.begin(), positions.end(), [](int p) { return p > 0 && p < 65536; });
    QVERIFY2(between >= 2, "the bar did not move while the chip was read");
    QVERIFY(std::is_sorted(positions.begin(), positions.end()));
    QVERIFY(disabledMeanwhile);
    QVERIFY(w.dlg.m_btnDump->isEnabled());
    QCOMPARE(w.Bar()->maximum(), 65536);
    QCOMPARE(w.Bar()->value(), 65536);
    QCOMPARE(w.chip.Commands().back(), ReadCommand(OCF_READ_EEPROM, 0xFF80, 128));
    QVERIFY(ReadWholeFile(path) == Listing(image, 65536));
}

void TestMaintenanceButtons::TheRealDumpDialogTakesANewName()
{
    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    w.UseRealFileDialog();
    w.dlg.m_comboE2promSize->setCurrentIndex(0);
    QString title;
    // Must be in place before Click, which does not return until the dialog has been answered. The
    // callback takes the title while the dialog is open. The path has no ending, so .txt must be
    // added here too.
    CFileDialogAnswerer answerer(QString::fromStdString(w.folder + "/fresh"),
                                 [&](QFileDialog& dialog) { title = dialog.windowTitle(); });

    QVERIFY(w.Click(IDC_DUMP));
    QCOMPARE(title.toStdString(), DUMP_TITLE);
    QVERIFY(std::filesystem::exists(w.folder + "/fresh.txt"));
    QCOMPARE(w.LastBox(), "app|" + w.folder + "/fresh.txt is saved successfully!");
}

// The bar's range is 100 for each step, 200 or 300, and its value grows by 100 with each step that
// worked. failingStep counts from 0: with 1 the second command is still sent and refused, the
// third is not sent, and the bar stays at 100.
void TestMaintenanceButtons::RestoreSendsItsStepsAndShowsOnlyTheBar_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("failingStep"); // -1: none
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<int>("barMax");
    QTest::addColumn<int>("barValue");

    const QByteArray step1 = ToQt(BareCommand(0x2C)), step2 = ToQt(BareCommand(0x2B)), step3 = ToQt(BareCommand(0x3E));
    QTest::newRow("512") << IDC_BACK_DEFAULT_512 << true << -1 << QList<QByteArray>{step1, step2} << 200 << 200;
    QTest::newRow("1024") << IDC_BACK_DEFAULT_1024 << true << -1 << QList<QByteArray>{step1, step2, step3} << 300 << 300;
    QTest::newRow("1024, step 2 fails") << IDC_BACK_DEFAULT_1024 << true << 1 << QList<QByteArray>{step1, step2} << 300
                                        << 100;
    QTest::newRow("512, step 1 fails") << IDC_BACK_DEFAULT_512 << true << 0 << QList<QByteArray>{step1} << 200 << 0;
    QTest::newRow("512 answered No") << IDC_BACK_DEFAULT_512 << false << -1 << QList<QByteArray>{} << 100 << 42;
    QTest::newRow("1024 answered No") << IDC_BACK_DEFAULT_1024 << false << -1 << QList<QByteArray>{} << 100 << 42;
}

void TestMaintenanceButtons::RestoreSendsItsStepsAndShowsOnlyTheBar()
{
    QFETCH(int, button);
    QFETCH(bool, yes);
    QFETCH(int, failingStep);
    QFETCH(QList<QByteArray>, commands);
    QFETCH(int, barMax);
    QFETCH(int, barValue);

    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    // A value that none of the finished restores leaves, so that a bar left untouched after No can
    // be told from one set back to 0.
    w.Bar()->setValue(42);
    if (!yes)
        w.boxes.QueueAnswer(QMessageBox::No);
    if (failingStep >= 0)
        w.chip.AddFault(FaultAt(SimFault::Kind::Status, failingStep));

    QVERIFY(w.Click(button));
    QCOMPARE(Sent(w.chip), commands);
    // The question is the only box, also when a step fails; the outcome is seen in the bar alone.
    QCOMPARE(w.Boxes(), std::vector<std::string>{RESTORE_QUESTION});
    QCOMPARE(w.Bar()->maximum(), barMax);
    QCOMPARE(w.Bar()->value(), barValue);
    QVERIFY(w.Button(button)->isEnabled());
}

// The range 0x0400 to 0x0FFF is 3072 bytes, 48 chunks of 64, which with the prepare command makes
// 49. In the row failing at index 17, 16 chunks are done, 18 commands are sent and the bar stands
// at the address 1024 + 16 * 64 = 2048.
void TestMaintenanceButtons::ClearFillsTheLower3k_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("fault"); // -1: none
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("commands");
    QTest::addColumn<int>("barValue");
    QTest::addColumn<QString>("lastBox");

    QTest::newRow("all 48 chunks") << true << -1 << 0 << 49 << 4096 << "app|Clear lower 3K EEPROM OK!";
    // A refused prepare must not stop the clear: the same 49 commands are expected as without a
    // fault.
    QTest::newRow("failed prepare is ignored") << true << int(SimFault::Kind::Status) << 0 << 49 << 4096
                                               << "app|Clear lower 3K EEPROM OK!";
    // The write at 0x0800 is the 17th chunk, after the prepare.
    QTest::newRow("write at 0800 fails") << true << int(SimFault::Kind::Status) << 17 << 18 << 2048
                                         << "app|Clear EEPROM Fail!";
    QTest::newRow("answered No") << false << -1 << 0 << 0 << 42
                                 << QString::fromStdString(CLEAR_QUESTION);
}

void TestMaintenanceButtons::ClearFillsTheLower3k()
{
    QFETCH(bool, yes);
    QFETCH(int, fault);
    QFETCH(int, at);
    QFETCH(int, commands);
    QFETCH(int, barValue);
    QFETCH(QString, lastBox);

    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    // A pattern is put in first, so that the FF bytes found at the end can be put down to the
    // clear.
    w.chip.SetEeprom(0, PatternImage(8192));
    w.Bar()->setValue(42);
    if (!yes)
        w.boxes.QueueAnswer(QMessageBox::No);
    if (fault >= 0)
        w.chip.AddFault(FaultAt(static_cast<SimFault::Kind>(fault), at));
    bool disabledMeanwhile = false;
    w.boxes.onBox = [&](int) { disabledMeanwhile = disabledMeanwhile || !w.dlg.m_btnClear->isEnabled(); };

    QVERIFY(w.Click(IDC_CLEAR_LOWER_3K));
    const std::vector<Bytes> sent = w.chip.Commands();
    QCOMPARE(sent.size(), std::size_t(commands));
    if (commands > 0) {
        QCOMPARE(sent[0], BareCommand(0x2D, {0x08}));
        // Command 0 is the prepare, so command i writes at 0x0400 + 64 * (i - 1): the first chunk
        // at 0x0400 and the 48th at 0x0FC0.
        for (int i = 1; i < commands; ++i)
            QCOMPARE(sent[i], WriteCommand(OCF_WRITE_EEPROM, static_cast<std::uint16_t>(0x0400 + 64 * (i - 1)), Bytes(64, 0xFF)));
        QCOMPARE(w.Bar()->minimum(), 1024);
        QCOMPARE(w.Bar()->maximum(), 4096);
        // The box at the end comes while the button is still disabled.
        QVERIFY(disabledMeanwhile);
    }
    QCOMPARE(w.Bar()->value(), barValue);
    const std::vector<std::string> boxes = w.Boxes();
    QCOMPARE(boxes.front(), CLEAR_QUESTION);
    // A failure says why below its own first line; the question is shown whole.
    const QString last = QString::fromStdString(boxes.back());
    QCOMPARE(yes ? last.section(QLatin1Char('\n'), 0, 0) : last, lastBox);
    QCOMPARE(boxes.size(), std::size_t(yes ? 2 : 1));
    QVERIFY(w.dlg.m_btnClear->isEnabled());
    // The bar counts addresses from 1024, so the bytes cleared are its value less 1024: 1024 bytes
    // when it stops at 2048. After No it is still 42, which gives length 0, and all_of is true for
    // an empty range.
    const Bytes cleared = w.chip.Eeprom(0x0400, static_cast<std::size_t>(barValue > 1024 ? barValue - 1024 : 0));
    QVERIFY(std::all_of(cleared.begin(), cleared.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

QTEST_MAIN(TestMaintenanceButtons)
#include "TestMaintenanceButtons.moc"
