// Loading a table and verifying the chip against it, end to end through the window.
#include <QFileDialog>
#include <filesystem>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QComboBox>

#include "procedures/MismatchText.h"
#include "tests/app/CChipWindow.h"

namespace {

// Loads table files into a window joined to a simulated chip, verifies the chip against them, and
// also calls the block read beneath the verification directly. A table must be loaded before a
// verification is accepted, and a failed or cancelled load takes that permission away again. The
// outcome is checked in several places at once: the model, the result field, the boxes, the
// commands sent and the colour painted in the verdict area. Click is used where the finished run
// matters, Press followed by WaitIdle where the state in between does.
const QRect VERDICT_AREA(CTalvikDlg::VERDICT_X, CTalvikDlg::VERDICT_Y, 60, 30);

// Renders the dialog to an image and counts the pixels of exactly this colour in the verdict area.
// The test so depends on neither font nor wording, and 0 means that no verdict of that colour is
// there.
int VerdictPixels(CTalvikDlg& dlg, const QColor& colour)
{
    return CountPixels(dlg.grab().toImage(), VERDICT_AREA, colour);
}

// The address is printed from the highest byte down: an image starting 01 02 03 04 05 06 gives
// 06:05:04:03:02:01. The image must hold at least six bytes. The text takes 49 characters, well
// within the buffer.
std::string MatchText(const Bytes& image)
{
    char text[80];
    std::snprintf(text, sizeof text, "E2PROM Table Match! \nAddress = %02X:%02X:%02X:%02X:%02X:%02X\n", image[5],
                  image[4], image[3], image[2], image[1], image[0]);
    return text;
}

// These are positions in the size list, not sizes. The size is 1024 << index, so 2 gives 4096 and
// 6 gives 65536.
constexpr int SIZE_1K = 0;
constexpr int SIZE_4K = 2;
constexpr int SIZE_64K = 6;

} // namespace

class TestTableButtons : public QObject {
    Q_OBJECT
private slots:
    void LoadingSetsThePathAndEnablesBothButtons();
    void FailedOrCancelledLoadLeavesNoTableForVerification_data();
    void FailedOrCancelledLoadLeavesNoTableForVerification();
    void TheRealDialogAsksForATextFile();
    void AllFilesListsNamesWithoutADot();
    void VerifyReportsInTheFieldsAndTheVerdict_data();
    void VerifyReportsInTheFieldsAndTheVerdict();
    void VerifyOfAnEmptyTableIsRefusedAndPaintsNoVerdict();
    void VerifyErasesTheOldVerdictAndDisablesItsButtonWhileItRuns();
    void BulkReadMovesTheBar_data();
    void BulkReadMovesTheBar();
    void BulkReadStopsAtTheFailedCommand();
};

void TestTableButtons::LoadingSetsThePathAndEnablesBothButtons()
{
    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    QVERIFY(w.LoadTable("0102**"));
    QCOMPARE(w.dialogTitles, std::vector<QString>{QStringLiteral("E2PROM Table File:")});
    // The length counts characters, two for a byte, so three pairs give 6. The ** pair is kept in
    // the text as it stands.
    QCOMPARE(w.dlg.Model().m_nTableTextLen, 6);
    // The string is built with an explicit length and does not rely on a terminator after the
    // table text.
    QCOMPARE(std::string(w.dlg.Model().m_tableText.data(), 6), std::string("0102**"));
    QCOMPARE(w.dlg.m_staticTableFile->text().toStdString(), w.folder + "/table1.txt");
    QVERIFY(w.dlg.m_btnVerify->isEnabled());
    QVERIFY(w.dlg.m_btnWriteTable->isEnabled());
    QVERIFY(w.Boxes().empty());
    // Loading works on the file alone, and the chip hears nothing of it.
    QCOMPARE(w.chip.CommandCount(), std::size_t(0));
}

void TestTableButtons::FailedOrCancelledLoadLeavesNoTableForVerification_data()
{
    QTest::addColumn<QString>("contents"); // empty: the dialog is cancelled
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("cancelled") << QString() << false << QStringList{};
    QTest::newRow("missing file") << "x" << false << QStringList{"app|Could not open file!"};
    // Two boxes come in this order: first the offending character, shown in upper case although
    // the file has a small g, then the general message.
    QTest::newRow("format error") << "0000 01g2\n" << true
                                  << QStringList{"app|c = G", "app|The format of EEPROM table is wrong!"};
}

void TestTableButtons::FailedOrCancelledLoadLeavesNoTableForVerification()
{
    QFETCH(QString, contents);
    QFETCH(bool, exists);
    QFETCH(QStringList, boxes);

    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    // A good table is loaded first, so that there is an older text, length and path for the failed
    // load to leave in place.
    QVERIFY(w.LoadTable("A1B2"));
    const QString shownPath = w.dlg.m_staticTableFile->text();

    // This yields a name without creating the file, so the missing-file row picks a path that does
    // not exist.
    const std::string path = w.temp.Path("second.txt");
    if (exists)
        w.temp.Write("second.txt", contents.toStdString());
    if (contents.isEmpty())
        w.ChooseNext(std::nullopt);
    else
        w.ChooseNext(path);
    QVERIFY(w.Click(IDC_SELECT_TABLE_FILE));

    QStringList seen;
    for (const std::string& box : w.Boxes())
        seen << QString::fromStdString(box);
    QCOMPARE(seen, boxes);
    // The flag alone records the failure. The text, its length and the shown path remain those of
    // the first table, and writing stays enabled, so code that needs a fresh table must ask the
    // flag and not the length.
    QVERIFY(!w.dlg.Model().m_bTableLoaded);
    QCOMPARE(w.dlg.Model().m_nTableTextLen, 4);
    QCOMPARE(std::string(w.dlg.Model().m_tableText.data(), 4), std::string("A1B2"));
    QCOMPARE(w.dlg.m_staticTableFile->text(), shownPath);
    QVERIFY(w.dlg.m_btnWriteTable->isEnabled());

    // After a failed choice verification refuses with its one box and sends nothing.
    const std::size_t before = w.boxes.Count();
    QVERIFY(w.Click(IDC_VERIFY));
    // The failed load may already have shown up to two boxes, so the refusal is counted from
    // there.
    QCOMPARE(w.Boxes().size(), before + 1);
    QCOMPARE(w.LastBox(), std::string("open file error|Plese select a valid file!"));
    QCOMPARE(w.dlg.Model().m_nVerdict, VERDICT_NONE);
    QCOMPARE(w.chip.CommandCount(), std::size_t(0));
}

void TestTableButtons::TheRealDialogAsksForATextFile()
{
    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    w.UseRealFileDialog();
    const QString missing = QString::fromStdString(w.folder + "/typed-name.txt");

    QString title, selectedFilter;
    QStringList filters;
    // The mode and the two values after it start as the opposite of what is expected, so a
    // callback that never ran cannot pass for a correct dialog.
    QFileDialog::FileMode mode = QFileDialog::Directory;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptSave;
    bool confirmsOverwrite = true;
    // A name typed for a file that does not exist is given back as chosen.
    CFileDialogAnswerer answerer(missing, [&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        filters = dialog.nameFilters();
        selectedFilter = dialog.selectedNameFilter();
        mode = dialog.fileMode();
        acceptMode = dialog.acceptMode();
        confirmsOverwrite = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
    });
    // The dialog opens and is answered inside this call, and its properties have been collected by
    // the time the call returns.
    QVERIFY(w.Click(IDC_SELECT_TABLE_FILE));

    QCOMPARE(title, QStringLiteral("E2PROM Table File:"));
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    QCOMPARE(filters, (QStringList{"TXT Files (*.txt)", "All Files (*.*)"}));
    QCOMPARE(selectedFilter, QStringLiteral("TXT Files (*.txt)"));
    // This mode accepts a name that matches no file, so the complaint about a missing file comes
    // from the loader's own box and not from the dialog.
    QCOMPARE(mode, QFileDialog::AnyFile);
    QCOMPARE(acceptMode, QFileDialog::AcceptOpen);
    QVERIFY(!confirmsOverwrite);
    QCOMPARE(w.Boxes(), std::vector<std::string>{"app|Could not open file!"});
    QVERIFY(!w.dlg.Model().m_bTableLoaded);
}

void TestTableButtons::AllFilesListsNamesWithoutADot()
{
    CTempFolder folder;
    for (const char* name : {"a.txt", "b.bin", "README"})
        folder.Write(name, "0000 00\n");
    QFileDialog dialog;
    ConfigureTextFileDialog(dialog, QStringLiteral("E2PROM Table File:"));
    dialog.setDirectory(QString::fromStdString(std::filesystem::path(folder.Path("x")).parent_path().string()));
    dialog.show();
    // The view is looked up by the object name it has inside Qt's own dialog. A dialog drawn by
    // the platform would have no such child.
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QVERIFY(view);
    const auto listed = [view] {
        QStringList names;
        // Rows are counted under the view's root index, which is the folder shown, because the
        // model covers the whole file system.
        for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i)
            names << view->model()->index(i, 0, view->rootIndex()).data().toString();
        // Sorting makes the result independent of the view's order. Capitals sort before small
        // letters, so README comes first.
        names.sort();
        return names;
    };
    // The file model fills in the background, so the list is polled until it matches or the time
    // runs out.
    QTRY_COMPARE(listed(), QStringList{QStringLiteral("a.txt")});
    dialog.selectNameFilter(QStringLiteral("All Files (*.*)"));
    // README must appear too, although the pattern read literally asks for a dot.
    QTRY_COMPARE(listed(), (QStringList{QStringLiteral("README"), QStringLiteral("a.txt"), QStringLiteral("b.bin")}));
    dialog.selectNameFilter(QStringLiteral("TXT Files (*.txt)"));
    QTRY_COMPARE(listed(), QStringList{QStringLiteral("a.txt")});
}

void TestTableButtons::VerifyReportsInTheFieldsAndTheVerdict_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<int>("fault"); // -1: none
    QTest::addColumn<int>("reads");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("boxes");

    const Bytes image = PatternImage(8192);
    // 1024 bytes make a table of 2048 characters.
    const std::string oneK = TableOf(Bytes(image.begin(), image.begin() + 1024));
    const QString match = QString::fromStdString(MatchText(image));

    // The table sets the number of reads when it is shorter than the chosen size: 1024 / 128 = 8,
    // not the 32 that a 4K chip would take.
    QTest::newRow("1 KB table with 4K") << QString::fromStdString(oneK) << SIZE_4K << -1 << 8 << int(VERDICT_PASS) << match
                                        << QStringList{};
    // 5000 bytes give the 10000 characters of the row's name. Byte 3000 starts at character 6000
    // and is altered there, so the row passes only if the comparison stops at 1024. The box names
    // the rest: 5000 - 1024 = 3976.
    std::string longTable = TableOf(Bytes(image.begin(), image.begin() + 5000));
    longTable[2 * 3000] = longTable[2 * 3000] == '0' ? '1' : '0'; // beyond 1K: never compared
    QTest::newRow("10000 characters with 1K") << QString::fromStdString(longTable) << SIZE_1K << -1 << 8
                                              << int(VERDICT_PASS) << match
                                              << QStringList{"app|The table holds 5000 bytes, more than the 1K EEPROM: "
                                                             "only its first 1024 bytes were compared, the other 3976 "
                                                             "bytes of the table were left out."};
    // A ** pair matches whatever the chip holds. The 40 characters stand for 20 bytes, which one
    // command still reads for the address.
    QTest::newRow("only ** pairs") << QString(40, QLatin1Char('*')) << SIZE_4K << -1 << 1 << int(VERDICT_PASS) << match
                                   << QStringList{};
    // Bytes the read did not reach show as "--".
    const QString twoBytes = QString::asprintf("E2PROM Table Match! \nAddress = --:--:--:--:%02X:%02X\n", image[1], image[0]);
    // Two bytes are read, so the four higher places of the address have no value to show.
    QTest::newRow("fewer than six bytes") << QString::fromStdString(TableOf(Bytes(image.begin(), image.begin() + 2)))
                                          << SIZE_4K << -1 << 1 << int(VERDICT_PASS) << twoBytes << QStringList{};
    std::string differing = oneK;
    // Byte 0x0123 is 291, so its second digit is character 2 * 291 + 1 = 583. It becomes A, or B
    // if A was already there.
    differing[2 * 0x0123 + 1] = differing[2 * 0x0123 + 1] == 'A' ? 'B' : 'A';
    const QString mismatch =
        QString::fromStdString(MismatchText(0x0123, differing[2 * 0x0123], differing[2 * 0x0123 + 1], image[0x0123]));
    // The difference lies in the third block of 128 bytes, yet 8 reads are expected: the
    // comparison starts after the whole table's range has been read.
    QTest::newRow("difference at 0123") << QString::fromStdString(differing) << SIZE_4K << -1 << 8 << int(VERDICT_FAIL)
                                        << mismatch << QStringList{"app|" + mismatch};
    // A failed read gives the failing verdict and a text in the result field but no box, unlike a
    // mismatch, which shows its text in both places.
    QTest::newRow("first read fails") << QString::fromStdString(oneK) << SIZE_4K << int(SimFault::Kind::Status) << 1
                                      << int(VERDICT_FAIL) << "Dump table fail!" << QStringList{};
    QTest::newRow("short answer") << QString::fromStdString(oneK) << SIZE_4K << int(SimFault::Kind::ShortData) << 1
                                  << int(VERDICT_FAIL) << "Dump table fail!" << QStringList{};
}

void TestTableButtons::VerifyReportsInTheFieldsAndTheVerdict()
{
    QFETCH(QString, table);
    QFETCH(int, sizeIndex);
    QFETCH(int, fault);
    QFETCH(int, reads);
    QFETCH(int, verdict);
    QFETCH(QString, result);
    QFETCH(QStringList, boxes);

    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    w.chip.SetEeprom(0, PatternImage(8192));
    QVERIFY(w.LoadTable(table.toStdString()));
    w.dlg.m_comboE2promSize->setCurrentIndex(sizeIndex);
    if (fault >= 0)
        w.chip.AddFault(FaultAt(static_cast<SimFault::Kind>(fault), 0, 10));

    QVERIFY(w.Click(IDC_VERIFY));
    QCOMPARE(w.chip.CommandCount(), std::size_t(reads));
    QCOMPARE(int(w.dlg.Model().m_nVerdict), verdict);
    // A failed read says why below the field's own first line.
    const QString resultText = w.dlg.m_staticResult->text();
    QCOMPARE(result == QLatin1String("Dump table fail!") ? resultText.section(QLatin1Char('\n'), 0, 0) : resultText, result);
    QStringList seen;
    for (const std::string& box : w.Boxes())
        seen << QString::fromStdString(box);
    QCOMPARE(seen, boxes);
    QVERIFY(w.dlg.m_btnVerify->isEnabled());
    // The verdict is painted at once, on every path.
    const QColor shown = verdict == VERDICT_PASS ? QColor(0, 0, 255) : QColor(255, 0, 0);
    QVERIFY(VerdictPixels(w.dlg, shown) > 20);
}

void TestTableButtons::VerifyOfAnEmptyTableIsRefusedAndPaintsNoVerdict()
{
    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    // The file loads without complaint, since a comment is valid, but it yields no bytes. That
    // makes this case different from a table that failed to load.
    QVERIFY(w.LoadTable("; nothing but a comment\n"));

    QVERIFY(w.Click(IDC_VERIFY));
    QCOMPARE(w.chip.CommandCount(), std::size_t(0));
    // Without a comparison there is no pass either: an empty table must not count as a match.
    QCOMPARE(int(w.dlg.Model().m_nVerdict), int(VERDICT_NONE));
    QVERIFY(w.dlg.m_staticResult->text().isEmpty());
    QCOMPARE(w.Boxes(), std::vector<std::string>{"app|The EEPROM table holds no bytes: there is nothing to verify!"});
    QCOMPARE(VerdictPixels(w.dlg, QColor(0, 0, 255)), 0);
    QVERIFY(w.dlg.m_btnVerify->isEnabled());
}

void TestTableButtons::VerifyErasesTheOldVerdictAndDisablesItsButtonWhileItRuns()
{
    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    const Bytes image = w.HoldImage(1024);
    QVERIFY(w.LoadTable(TableOf(image)));
    // The first run leaves a blue verdict on the window, which the second run then has to remove.
    QVERIFY(w.Click(IDC_VERIFY));
    QCOMPARE(w.dlg.Model().m_nVerdict, VERDICT_PASS);
    QVERIFY(VerdictPixels(w.dlg, QColor(0, 0, 255)) > 20);

    // The slowed and held answers keep the second run unfinished, so that the checks below see the
    // window in the middle of it.
    w.chip.AddFault(SlowAnswers(0xFC29, 50));
    w.chip.AddFault(HeldAnswer(0xFC29));
    // Press returns while the run is still going, where Click would come back after its end.
    w.Press(IDC_VERIFY);
    QVERIFY(!w.dlg.m_btnVerify->isEnabled());
    // The old verdict and text must go when the run starts, or a user could take them for the new
    // result.
    QCOMPARE(w.dlg.Model().m_nVerdict, VERDICT_NONE);
    QVERIFY(w.dlg.m_staticResult->text().isEmpty());
    QTest::qWait(20); // let the window paint while the chip is read
    QCOMPARE(VerdictPixels(w.dlg, QColor(0, 0, 255)), 0);
    // The verdict, the button and the bar have their final state only after this wait.
    QVERIFY(w.WaitIdle());
    QVERIFY(w.dlg.m_btnVerify->isEnabled());
    QCOMPARE(w.dlg.Model().m_nVerdict, VERDICT_PASS);
    QCOMPARE(w.Bar()->maximum(), 1024);
    QCOMPARE(w.Bar()->value(), 1024);
}

// The number of commands is n / 128 rounded up, and the last one asks for what is left: 129 bytes
// take a second command for 1 byte at 0x0080, 1024 bytes end with a full block at 0x0380.
void TestTableButtons::BulkReadMovesTheBar_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("commands");
    QTest::addColumn<QByteArray>("last");

    QTest::newRow("0") << 0 << 0 << QByteArray();
    QTest::newRow("1") << 1 << 1 << ToQt(ReadCommand(OCF_READ_EEPROM, 0x0000, 1));
    QTest::newRow("128") << 128 << 1 << ToQt(ReadCommand(OCF_READ_EEPROM, 0x0000, 128));
    QTest::newRow("129") << 129 << 2 << ToQt(ReadCommand(OCF_READ_EEPROM, 0x0080, 1));
    QTest::newRow("1024") << 1024 << 8 << ToQt(ReadCommand(OCF_READ_EEPROM, 0x0380, 128));
    QTest::newRow("65536") << 65536 << 512 << ToQt(ReadCommand(OCF_READ_EEPROM, 0xFF80, 128));
}

void TestTableButtons::BulkReadMovesTheBar()
{
    QFETCH(int, n);
    QFETCH(int, commands);
    QFETCH(QByteArray, last);

    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    const Bytes image = w.HoldImage(65536);
    // The buffer is one byte longer than asked for. The filler 0xEE in that last place shows
    // whether the read wrote past n.
    Bytes read(static_cast<std::size_t>(n) + 1, 0xEE);
    // -1 means that the callback has not run, which neither success nor failure can produce.
    int result = -1;
    // The call returns before the data is there and reports its end through the callback, so the
    // buffer and result have to live until WaitIdle is done.
    w.dlg.ReadEepromBlock(read.data(), n, [&](bool ok) { result = ok ? 1 : 0; });
    QVERIFY(w.WaitIdle());

    QCOMPARE(result, 1);
    const QList<QByteArray> sent = Sent(w.chip);
    QCOMPARE(sent.size(), commands);
    if (commands > 0)
        QCOMPARE(sent.back(), last);
    QVERIFY(std::equal(read.begin(), read.begin() + n, image.begin()));
    QCOMPARE(read[n], std::uint8_t(0xEE));
    QCOMPARE(w.Bar()->minimum(), 0);
    // Nothing to read leaves the bar empty and still (a range of 0 to 0 would show "busy").
    QCOMPARE(w.Bar()->maximum(), n == 0 ? 1 : n);
    QCOMPARE(w.Bar()->value(), n);
}

void TestTableButtons::BulkReadStopsAtTheFailedCommand()
{
    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    const Bytes image = w.HoldImage(1024);
    // Index 2 is the third command, so two blocks of 128 bytes arrive before the fault.
    w.chip.AddFault(FaultAt(SimFault::Kind::Status, 2));
    Bytes read(1024, 0xEE);
    int result = -1;
    w.dlg.ReadEepromBlock(read.data(), 1024, [&](bool ok) { result = ok ? 1 : 0; });
    QVERIFY(w.WaitIdle());

    QCOMPARE(result, 0);
    // The failing command is the last one sent: 3 in place of the 8 that 1024 bytes would take.
    QCOMPARE(w.chip.CommandCount(), std::size_t(3));
    QVERIFY(std::equal(read.begin(), read.begin() + 256, image.begin()));
    // The first byte of the failed block still has its filler, so nothing of that block reaches
    // the caller's buffer.
    QCOMPARE(read[256], std::uint8_t(0xEE));
    // The bar stays at the 256 bytes that were read and neither fills up nor goes back.
    QCOMPARE(w.Bar()->value(), 256);
    // The block read shows no box of its own. Telling the user is left to the caller, which learns
    // of the failure through the callback.
    QVERIFY(w.Boxes().empty());
}

QTEST_MAIN(TestTableButtons)
#include "TestTableButtons.moc"
