// The window right after start: controls, defaults, limits, title, keyboard.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>

#include "app/model/ControlIds.h"
#include "app/model/DialogControls.h"
#include "app/WindowTitle.h"
#include "tests/app/AppTestSupport.h"

// Opens the dialog and compares its initial state with fixed tables of IDs, texts, limits and
// selections, then drives it with simulated keys, clicks and events. Each test builds its own
// window, so typed text or changed focus does not carry over to the next. Controls are reached
// through their numeric IDs or through the dialog's members, and the first test ties the two
// together, which the others rely on. Tests that may bring up a message box create a box answerer
// before triggering it.
class TestWindowDefaults : public QObject {
    Q_OBJECT
private slots:
    void EveryControlCarriesItsIdAndCaption();
    void FieldsStartWithTheirTextsAndStyles();
    void ListsStartWithTheirEntriesAndSelections();
    void StartStateOfButtonsRadiosAndProgress();
    void FieldsRefuseCharactersBeyondTheirLimit_data();
    void FieldsRefuseCharactersBeyondTheirLimit();
    void TitleIsCaptionFollowedDirectlyByBuildStamp();
    void WindowMenuOffersAboutWithVersionAndStamp();
    void IconHasBothImageSizes();
    void TabVisitsTheControlsInOrder();
    void EnterNeverClosesTheWindowButPressesAFocusedButton();
    void EscapeAndCloseBoxEndTheWindow();
    void EveryControlHasAnAccessibleName();
};

void TestWindowDefaults::EveryControlCarriesItsIdAndCaption()
{
    CShownWindow w;
    // Push buttons and radio buttons share this table because both are looked up as
    // QAbstractButton, the class that holds the caption.
    const std::pair<int, const char*> buttons[] = {
        {IDC_SELECT_TABLE_FILE, "Select E2PROM Table File"}, {IDC_VERIFY, "E2PROM Verify"},
        {IDC_RADIO_UART, "UART"}, {IDC_RADIO_USB, "USB"}, {IDC_DUMP, "E2PROM Dump"},
        {IDC_CHANGE_NAME, "Change Name"}, {IDC_READ_E2PROM, "Read E2PROM"}, {IDC_WRITE_E2PROM, "Write E2PROM"},
        {IDC_WRITE_TABLE, "Write Table"}, {IDC_BACK_DEFAULT_512, "Back Default (512bytes)"},
        {IDC_BACK_DEFAULT_1024, "Back Default (1024bytes)"}, {IDC_READ_MEMORY, "Read Memory"},
        {IDC_WRITE_MEMORY, "Write Memory"}, {IDC_CLEAR_LOWER_3K, "Clear lower 3K E2PROM"},
    };
    for (const auto& [id, caption] : buttons) {
        auto* button = w.Get<QAbstractButton>(id);
        QVERIFY2(button, qPrintable(QString::number(id)));
        QCOMPARE(button->text(), QString::fromLatin1(caption));
    }
    // These controls have no fixed caption to compare, so only their presence under the ID is
    // checked.
    const int others[] = {IDC_STATIC_TABLE_FILE, IDC_COMBO_PORT, IDC_COMBO_BAUD, IDC_STATIC_RESULT, IDC_PROGRESS,
                          IDC_EDIT_NAME, IDC_EDIT_READ_E2PROM_ADDR, IDC_EDIT_READ_E2PROM_LEN, IDC_EDIT_READ_E2PROM_DATA,
                          IDC_EDIT_WRITE_E2PROM_ADDR, IDC_EDIT_WRITE_E2PROM_LEN, IDC_EDIT_WRITE_E2PROM_DATA,
                          IDC_EDIT_READ_MEM_ADDR, IDC_EDIT_READ_MEM_LEN, IDC_EDIT_READ_MEM_DATA, IDC_EDIT_WRITE_MEM_ADDR,
                          IDC_EDIT_WRITE_MEM_LEN, IDC_EDIT_WRITE_MEM_DATA, IDC_COMBO_E2PROM_SIZE};
    for (int id : others)
        QVERIFY2(w.dlg.Control(id), qPrintable(QString::number(id)));

    // The members are bound to the controls of their IDs.
    CTalvikDlg& d = w.dlg;
    // The IDs stand here as plain numbers, so a renumbered constant fails this test even if the
    // dialog and the constant still agree with each other.
    const std::pair<QWidget*, int> members[] = {
        {d.m_comboE2promSize, 1038}, {d.m_btnClear, 1036}, {d.m_staticTableFile, 1002}, {d.m_staticResult, 1008},
        {d.m_btnWriteTable, 1018}, {d.m_btnDump, 1010}, {d.m_btnVerify, 1003}, {d.m_editWriteMemLen, 1033},
        {d.m_editWriteMemData, 1034}, {d.m_editWriteMemAddr, 1032}, {d.m_editReadMemLen, 1031},
        {d.m_editReadMemData, 1046}, {d.m_editReadMemAddr, 1030}, {d.m_editWriteE2promLen, 1028},
        {d.m_editWriteE2promData, 1029}, {d.m_editWriteE2promAddr, 1027}, {d.m_editReadE2promLen, 1026},
        {d.m_editReadE2promAddr, 1025}, {d.m_editReadE2promData, 1045}, {d.m_editName, 1024}, {d.m_progress, 1009},
        {d.m_comboPort, 1004}, {d.m_comboBaud, 1005}, {d.m_radioUsb, 1007}, {d.m_radioUart, 1006},
    };
    // Compares pointers: the member must be the very widget registered under the ID, not merely
    // one of the same kind.
    for (const auto& [member, id] : members)
        QCOMPARE(member, d.Control(id));

    // The labels and group boxes of the arrangement.
    QStringList texts;
    // The search goes through all levels, so a label also counts if it sits inside another widget.
    for (QLabel* label : d.findChildren<QLabel*>())
        texts << label->text();
    for (QGroupBox* group : d.findChildren<QGroupBox*>())
        texts << group->title();
    for (const char* text : {"Interface", "COM PORT", "COM Port:", "Baudrate:", "EEPROM Size :", "Bytes", "E2PROM File:",
                             "(address=0x000b)", ": 0x", "Len:  0x", "Data:  0x"})
        QVERIFY2(texts.contains(QString::fromLatin1(text)), text);
    // One length label belongs to each of the four operations: reading and writing E2PROM, and
    // reading and writing memory. The check above would be content with a single one. The double
    // space is part of the text.
    QCOMPARE(texts.count(QStringLiteral("Len:  0x")), 4);
}

void TestWindowDefaults::FieldsStartWithTheirTextsAndStyles()
{
    CShownWindow w;
    // Each text field as the control table describes it (tests/dialogmodel checks the table's values).
    int fields = 0;
    for (const CControlInfo& c : DialogControls()) {
        if (c.kind != ControlKind::TextField)
            continue;
        ++fields;
        auto* field = w.Get<QLineEdit>(c.id);
        const QByteArray where = QByteArray::fromStdString(c.name);
        QVERIFY2(field, where);
        QCOMPARE(field->text(), QString::fromStdString(c.caption));
        QVERIFY2(field->isReadOnly() == ((c.style & STYLE_READ_ONLY) != 0), where);
        QVERIFY2((field->validator() != nullptr) == ((c.style & STYLE_UPPER_CASE) != 0), where);
        QVERIFY2(((field->focusPolicy() & Qt::TabFocus) == 0) == ((c.style & STYLE_NO_TAB) != 0), where);
    }
    QCOMPARE(fields, 13);
    QCOMPARE(w.Get<QLabel>(IDC_STATIC_TABLE_FILE)->text(), QString());
    QCOMPARE(w.Get<QLabel>(IDC_STATIC_RESULT)->text(), QString());
    QVERIFY(w.Get<QLabel>(IDC_STATIC_RESULT)->wordWrap());

    // Upper case as typed; the name field keeps the case.
    auto* data = w.dlg.m_editWriteE2promData;
    data->setFocus();
    QTest::keyClicks(data, "ab");
    QCOMPARE(data->text(), QStringLiteral("AB"));
    w.dlg.m_editName->setFocus();
    QTest::keyClicks(w.dlg.m_editName, "ab");
    QCOMPARE(w.dlg.m_editName->text(), QStringLiteral("ZORV HSab"));
}

void TestWindowDefaults::ListsStartWithTheirEntriesAndSelections()
{
    CShownWindow w;
    // Collects the entries in list order, so a changed order fails the comparisons as much as a
    // missing entry does.
    auto entries = [](QComboBox* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    };
    QCOMPARE(entries(w.dlg.m_comboBaud),
             QStringList({"921600", "460800", "230400", "115200", "57600", "38400", "28800", "19200", "14400", "9600",
                          "4800", "2400"}));
    QCOMPARE(w.dlg.m_comboBaud->currentText(), QStringLiteral("115200"));
    QCOMPARE(entries(w.dlg.m_comboE2promSize), QStringList({"1K", "2K", "4K", "8K", "16K", "32K", "64K"}));
    // Checking the index as well as the text pins the position, so an entry inserted before 4K
    // would be noticed here too.
    QCOMPARE(w.dlg.m_comboE2promSize->currentIndex(), 2);
    QCOMPARE(w.dlg.m_comboE2promSize->currentText(), QStringLiteral("4K"));
}

void TestWindowDefaults::StartStateOfButtonsRadiosAndProgress()
{
    // The window gets exactly one port, with different texts for its shown name and its device
    // path, so the port check below can tell which of the two the model keeps.
    CShownWindow w(std::vector<CPortEntry>{{"COM1", "/dev/ttyS0"}});
    CTalvikDlg& d = w.dlg;
    // Verify and Write Table start disabled while no table is loaded; the commands in the list
    // below are available from the start.
    QVERIFY(!d.m_btnVerify->isEnabled());
    QVERIFY(!d.m_btnWriteTable->isEnabled());
    for (int id : {IDC_SELECT_TABLE_FILE, IDC_DUMP, IDC_CHANGE_NAME, IDC_READ_E2PROM, IDC_WRITE_E2PROM,
                   IDC_BACK_DEFAULT_512, IDC_BACK_DEFAULT_1024, IDC_READ_MEMORY, IDC_WRITE_MEMORY, IDC_CLEAR_LOWER_3K})
        QVERIFY2(d.Control(id)->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(d.m_radioUart->isChecked());
    QVERIFY(!d.m_radioUsb->isChecked());
    QVERIFY(d.m_comboPort->isEnabled());
    QVERIFY(d.m_comboBaud->isEnabled());
    QCOMPARE(d.m_progress->value(), 0);
    QCOMPARE(d.m_progress->minimum(), 0);
    QCOMPARE(d.m_progress->maximum(), 100);

    QCOMPARE(d.Model().m_bTableLoaded, false);
    QCOMPARE(d.Model().m_nVerdict, VERDICT_NONE);
    QCOMPARE(d.Model().m_nTableTextLen, 0);
    // The text buffer has its full capacity from the beginning although the text length is 0. The
    // length, not the buffer size, tells how much of it is in use.
    QCOMPARE(d.Model().m_tableText.size(), std::size_t(TABLE_TEXT_CAPACITY));
    QCOMPARE(d.Model().m_linkKind, LINK_UART);
    // The model holds the device path, not the name COM1.
    QCOMPARE(d.Model().m_strPort, std::string("/dev/ttyS0"));
    // The rate is stored as a number and must match the entry selected in the baud list, 115200.
    QCOMPARE(d.Model().m_nBaud, 115200);
}

void TestWindowDefaults::FieldsRefuseCharactersBeyondTheirLimit_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // The name field also proves that case survives: the letters a to f are kept as typed.
    QTest::newRow("name, 17th refused") << IDC_EDIT_NAME << "0123456789abcdefg" << "0123456789abcdef";
    QTest::newRow("address, 5th refused") << IDC_EDIT_READ_E2PROM_ADDR << "12345" << "1234";
    QTest::newRow("memory address, 5th refused") << IDC_EDIT_WRITE_MEM_ADDR << "ABCDE" << "ABCD";
    QTest::newRow("length, 3rd refused") << IDC_EDIT_WRITE_E2PROM_LEN << "123" << "12";
    QTest::newRow("memory length, 3rd refused") << IDC_EDIT_READ_MEM_LEN << "FFF" << "FF";
    // At 600 characters the text is far longer than the other fields accept, and it must come
    // through uncut in both data fields.
    const QString longData = QString(600, u'A');
    QTest::newRow("EEPROM data takes long texts") << IDC_EDIT_WRITE_E2PROM_DATA << longData << longData;
    QTest::newRow("memory data takes long texts") << IDC_EDIT_WRITE_MEM_DATA << longData << longData;
}

void TestWindowDefaults::FieldsRefuseCharactersBeyondTheirLimit()
{
    QFETCH(int, id);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    CShownWindow w;
    auto* field = w.Get<QLineEdit>(id);
    // The start text counts towards the limit. An address field begins with four characters, so
    // without clearing it there would be no room for a single typed one.
    field->clear();
    field->setFocus();
    // The keys arrive one by one, so those beyond the limit are refused singly while the earlier
    // ones stay: 12345 leaves 1234.
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), kept);
}

void TestWindowDefaults::TitleIsCaptionFollowedDirectlyByBuildStamp()
{
    // The caption and the stamp are joined without a space. The stamp is the date, a comma and a
    // space, the time and the suffix _64K, 25 characters in this case, so nothing is cut.
    QCOMPARE(WindowTitle(QStringLiteral("E2PROM tool (internal use)"), "Aug 20 2012", "15:00:21"),
             QStringLiteral("E2PROM tool (internal use)Aug 20 2012, 15:00:21_64K"));
    // The stamp is cut at 31 characters, the caption at 49.
    QCOMPARE(WindowTitle(QString(60, u'c'), "Aug 20 2012", "15:00:21"),
             QString(49, u'c') + QStringLiteral("Aug 20 2012, 15:00:21_64K"));
    // The date takes 17 characters and the comma with its space 2, which leaves 12 of the 31 for
    // the time: 15:00:21.123. The rest of the time and the suffix _64K are lost.
    QCOMPARE(WindowTitle(QStringLiteral("T"), "September 20 2012", "15:00:21.123456"),
             QStringLiteral("TSeptember 20 2012, 15:00:21.123"));

    CShownWindow w;
    // The real build date varies, so only its form is checked. The day may begin with a space
    // because the compiler's __DATE__ pads single digits that way, as in "Aug  5 2012".
    static const QRegularExpression form(
        QStringLiteral("^E2PROM tool \\(internal use\\)[A-Z][a-z]{2} [ 123]\\d \\d{4}, \\d\\d:\\d\\d:\\d\\d_64K$"));
    QVERIFY2(form.match(w.dlg.windowTitle()).hasMatch(), qPrintable(w.dlg.windowTitle()));
}

void TestWindowDefaults::WindowMenuOffersAboutWithVersionAndStamp()
{
    CShownWindow w;
    QVERIFY(w.ok);
    // The answerer must exist before the menu entry is chosen, as the About box appears as a
    // result of that click.
    CBoxAnswerer answerer;
    // Filled by the callback below, which has to be queued before the event is sent: the text is
    // compared as soon as sendEvent returns, so the menu must be handled while that call is still
    // running.
    QString offered;
    // The menu opens over the window face; its one entry is chosen as the operator would.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QCOMPARE(menu->actions().size(), 1);
        offered = menu->actions().front()->text();
        // A menu entry is not a widget of its own, so the click goes to the menu at the centre of
        // the entry's rectangle.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().front()).center());
    });
    const QPoint face(CTalvikDlg::VERDICT_X, CTalvikDlg::VERDICT_Y);
    // The event needs the point in both window and screen coordinates. The verdict point serves
    // because no control covers it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, face, w.dlg.mapToGlobal(face));
    QApplication::sendEvent(&w.dlg, &event);
    QCOMPARE(offered, QStringLiteral("About talvik..."));
    // Waits with a timeout instead of checking once, since the box may be seen and answered only
    // after the menu has closed.
    QTRY_COMPARE(answerer.Count(), std::size_t(1));

    const CBoxAnswerer::CSeen about = answerer.Seen().front();
    QCOMPARE(about.title, QStringLiteral("About talvik"));
    QCOMPARE(about.icon, QMessageBox::NoIcon);
    // The version and the same stamp as the title, which keeps its own form.
    const QString stamp = w.dlg.windowTitle().mid(QStringLiteral("E2PROM tool (internal use)").size()).chopped(4);
    // The stamp is the window title without the caption in front and without the last four
    // characters, _64K. A title ending in "Aug 20 2012, 15:00:21_64K" gives "(Aug 20 2012,
    // 15:00:21)" after the version.
    QVERIFY2(about.text.startsWith(QStringLiteral("talvik " TALVIK_VERSION " (") + stamp + u')'), qPrintable(about.text));
    QVERIFY(w.dlg.windowTitle().endsWith(QStringLiteral("_64K")));
}

void TestWindowDefaults::IconHasBothImageSizes()
{
    CShownWindow w;
    // Both sizes must be present in the icon itself; otherwise Qt would have to scale one image to
    // serve for the other.
    const QList<QSize> sizes = w.dlg.m_hIcon.availableSizes();
    QVERIFY(sizes.contains(QSize(32, 32)));
    QVERIFY(sizes.contains(QSize(16, 16)));
    QVERIFY(!w.dlg.windowIcon().isNull());
}

void TestWindowDefaults::TabVisitsTheControlsInOrder()
{
    // This is the order of the Tab key, not of the numbers: 1024 comes before 1016, and 1023 after
    // 1031. The read-only data fields 1045 and 1046 and the radio buttons 1006 and 1007 are not
    // among the stops.
    const std::vector<int> all = {1000, 1003, 1004, 1005, 1010, 1015, 1024, 1016, 1025, 1026, 1017, 1027, 1028,
                                  1029, 1018, 1019, 1020, 1021, 1030, 1031, 1023, 1032, 1033, 1034, 1036, 1038};
    for (bool tableLoaded : {false, true}) {
        CShownWindow w;
        QVERIFY(w.ok);
        // The two buttons are switched directly, without loading a table, because Tab passes over
        // disabled controls and only their enabled state matters here.
        w.dlg.m_btnVerify->setEnabled(tableLoaded);
        w.dlg.m_btnWriteTable->setEnabled(tableLoaded);
        std::vector<int> expected;
        for (int id : all) {
            if (id == IDC_SELECT_TABLE_FILE)
                continue; // where the focus starts
            // Without a table the two disabled buttons drop out, which leaves 24 stops instead of
            // 26, counting the return to the first control.
            if (tableLoaded || (id != IDC_VERIFY && id != IDC_WRITE_TABLE))
                expected.push_back(id);
        }
        expected.push_back(IDC_SELECT_TABLE_FILE); // round again to the first

        QCOMPARE(QApplication::focusWidget(), w.dlg.Control(IDC_SELECT_TABLE_FILE));
        std::vector<int> visited;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Each Tab goes to the control that has the focus at that moment, so the loop follows
            // the window's real chain rather than the expected list.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(QApplication::focusWidget()->property(CONTROL_ID_PROPERTY).toInt());
        }
        // The whole sequence is compared at once, so a failure shows an extra, missing or swapped
        // stop.
        QCOMPARE(visited, expected);
    }
}

void TestWindowDefaults::EnterNeverClosesTheWindowButPressesAFocusedButton()
{
    CShownWindow w;
    QVERIFY(w.ok);
    // Covers plain fields and lists, since a key press that the control does not use travels on to
    // the dialog, where a QDialog could act on it.
    for (int id : {IDC_EDIT_NAME, IDC_EDIT_READ_E2PROM_ADDR, IDC_EDIT_WRITE_MEM_DATA, IDC_COMBO_PORT, IDC_COMBO_BAUD,
                   IDC_COMBO_E2PROM_SIZE}) {
        QWidget* control = w.dlg.Control(id);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Return);
        // Return and the keypad's Enter are different key codes in Qt, and QDialog reacts to both,
        // so each is tried.
        QTest::keyClick(control, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY2(w.dlg.isVisible(), qPrintable(QString::number(id)));
    }
    // The key presses must not have changed the contents or the selection either.
    QCOMPARE(w.dlg.m_editName->text(), QStringLiteral("ZORV HS"));
    QCOMPARE(w.dlg.m_comboBaud->currentText(), QStringLiteral("115200"));

    // Created before the button is pressed, so that it is already in place if the read, which
    // finds no port, ends in a message box.
    CBoxAnswerer answerer;
    auto* button = w.Get<QPushButton>(IDC_READ_MEMORY);
    // Counts the presses over the rest of the test: one from Return on the focused button, and
    // none added by Return in the name field afterwards.
    QSignalSpy clicks(button, &QPushButton::clicked);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    QCOMPARE(clicks.count(), 1);
    QVERIFY(w.dlg.isVisible());
    // The read finds no port; once it has ended the window takes keys again.
    QTRY_VERIFY(!w.dlg.IsWorking());
    // No button is the window's default: Enter in a field presses none of them.
    w.dlg.m_editName->setFocus();
    QTest::keyClick(w.dlg.m_editName, Qt::Key_Return);
    // Still 1: had the button become the default when it held the focus, this second Return would
    // have pressed it again.
    QCOMPARE(clicks.count(), 1);
}

void TestWindowDefaults::EscapeAndCloseBoxEndTheWindow()
{
    {
        // The block destroys this window before the next one opens, so the two ways of closing
        // cannot affect each other.
        CShownWindow w;
        QVERIFY(w.ok);
        w.dlg.m_editName->setFocus();
        QTest::keyClick(w.dlg.m_editName, Qt::Key_Escape);
        QVERIFY(!w.dlg.isVisible());
        // Escape must end the dialog as rejected, not merely hide it, so that the result tells it
        // apart from an accepted one.
        QCOMPARE(w.dlg.result(), int(QDialog::Rejected));
    }
    {
        CShownWindow w;
        QVERIFY(w.ok);
        // close() returns true only if the close event was accepted, so an idle window must not
        // refuse it.
        QVERIFY(w.dlg.close());
        QVERIFY(!w.dlg.isVisible());
    }
}

void TestWindowDefaults::EveryControlHasAnAccessibleName()
{
    CShownWindow w;
    // These controls carry no descriptive text of their own, or only changing content, so
    // assistive software depends on the explicit names. Fields with the same role in different
    // groups need distinct ones, such as "Read Memory length" and "Write Memory length".
    const std::pair<int, const char*> names[] = {
        {IDC_EDIT_NAME, "Device name"},
        {IDC_EDIT_READ_E2PROM_ADDR, "Read E2PROM address"}, {IDC_EDIT_READ_E2PROM_LEN, "Read E2PROM length"},
        {IDC_EDIT_READ_E2PROM_DATA, "Read E2PROM data"}, {IDC_EDIT_WRITE_E2PROM_ADDR, "Write E2PROM address"},
        {IDC_EDIT_WRITE_E2PROM_LEN, "Write E2PROM length"}, {IDC_EDIT_WRITE_E2PROM_DATA, "Write E2PROM data"},
        {IDC_EDIT_READ_MEM_ADDR, "Read Memory address"}, {IDC_EDIT_READ_MEM_LEN, "Read Memory length"},
        {IDC_EDIT_READ_MEM_DATA, "Read Memory data"}, {IDC_EDIT_WRITE_MEM_ADDR, "Write Memory address"},
        {IDC_EDIT_WRITE_MEM_LEN, "Write Memory length"}, {IDC_EDIT_WRITE_MEM_DATA, "Write Memory data"},
        {IDC_COMBO_PORT, "COM Port"}, {IDC_COMBO_BAUD, "Baudrate"}, {IDC_COMBO_E2PROM_SIZE, "EEPROM Size"},
        {IDC_STATIC_TABLE_FILE, "E2PROM File"}, {IDC_STATIC_RESULT, "Result"}, {IDC_PROGRESS, "Progress"},
    };
    for (const auto& [id, name] : names)
        QCOMPARE(w.dlg.Control(id)->accessibleName(), QString::fromLatin1(name));
    // A button's name has to equal its caption, so changing one without the other fails here. Only
    // direct children are visited, which keeps out buttons that belong to the inside of other
    // widgets.
    for (QAbstractButton* button : w.dlg.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        QCOMPARE(button->accessibleName(), button->text());
}

// Has its own main(), so these tests run as a separate program from the verdict and layout tests.
QTEST_MAIN(TestWindowDefaults)
#include "TestWindowDefaults.moc"
