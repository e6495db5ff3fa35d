// Only hex digits and backspace may be typed into the address, length and data fields.
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "app/model/ControlIds.h"
#include "tests/app/AppTestSupport.h"

namespace {

// Keys written into a string: printable characters as typed, and these codes for the rest.
constexpr char KEY_BACKSPACE = '\b';
// The codes from here on are control characters, so they cannot clash with a printable character
// in the same string.
constexpr char KEY_DELETE = '\x7f';
constexpr char KEY_HOME = '\x02';
constexpr char KEY_END = '\x03';
constexpr char KEY_LEFT = '\x04';
constexpr char KEY_CTRL_V = '\x16';
constexpr char KEY_CTRL_A = '\x01';
constexpr char KEY_CTRL_X = '\x18';
// The other bindings of the clipboard keys: paste, copy and cut without a typed character.
constexpr char KEY_SHIFT_INSERT = '\x05';
constexpr char KEY_CTRL_INSERT = '\x06';
constexpr char KEY_SHIFT_DELETE = '\x07';

// Sends one key click for each byte. A byte without a code of its own is typed as that character,
// so "c" is the letter and never Ctrl+C.
void Type(QWidget* widget, const QByteArray& keys)
{
    for (char c : keys) {
        switch (c) {
        case KEY_BACKSPACE: QTest::keyClick(widget, Qt::Key_Backspace); break;
        case KEY_DELETE: QTest::keyClick(widget, Qt::Key_Delete); break;
        case KEY_HOME: QTest::keyClick(widget, Qt::Key_Home); break;
        case KEY_END: QTest::keyClick(widget, Qt::Key_End); break;
        case KEY_LEFT: QTest::keyClick(widget, Qt::Key_Left); break;
        case KEY_CTRL_V: QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier); break;
        case KEY_CTRL_A: QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier); break;
        case KEY_CTRL_X: QTest::keyClick(widget, Qt::Key_X, Qt::ControlModifier); break;
        case KEY_SHIFT_INSERT: QTest::keyClick(widget, Qt::Key_Insert, Qt::ShiftModifier); break;
        case KEY_CTRL_INSERT: QTest::keyClick(widget, Qt::Key_Insert, Qt::ControlModifier); break;
        case KEY_SHIFT_DELETE: QTest::keyClick(widget, Qt::Key_Delete, Qt::ShiftModifier); break;
        default: QTest::keyClick(widget, c); break;
        }
    }
}

// Counts the key presses that get past the window's filter to a control.
class CKeySpy : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        presses += event->type() == QEvent::KeyPress ? 1 : 0;
        // The spy only counts; false lets the key go on to the control, which the size list needs
        // in order to change.
        return false;
    }
};

} // namespace

// These tests need no chip: they send key clicks to a window with an empty port list and look at
// what the controls then hold.
class TestHexFilter : public QObject {
    Q_OBJECT
private slots:
    void TypingIntoAField_data();
    void TypingIntoAField();
    void PasteShortcutOnlyWorksInTheNameField();
    void HexFieldsOfferNoPasteByMenuOrDrop();
    void DataReadCanBeCopiedButNotChanged_data();
    void DataReadCanBeCopiedButNotChanged();
    void SizeListTakesDigitsButNotOtherLetters();
    void ButtonInTheRangeStillPressesWithSpace();
};

void TestHexFilter::TypingIntoAField_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QString>("expected");

    // Letters typed in lower case appear in upper case, and the g is dropped.
    QTest::newRow("5 e 0 g gives 5E0") << IDC_EDIT_READ_E2PROM_ADDR << "" << QByteArray("5e0g") << "5E0";
    QTest::newRow("all hex digits pass") << IDC_EDIT_WRITE_E2PROM_DATA << "" << QByteArray("0123456789abcdefABCDEF")
                                         << "0123456789ABCDEFABCDEF";
    QTest::newRow("minus does nothing") << IDC_EDIT_READ_E2PROM_LEN << "" << QByteArray("-") << "";
    QTest::newRow("x does nothing") << IDC_EDIT_WRITE_E2PROM_LEN << "" << QByteArray("x") << "";
    QTest::newRow("blank does nothing") << IDC_EDIT_READ_MEM_LEN << "" << QByteArray(" ") << "";
    // The field starts with "1", so the row also shows that refused keys leave existing text
    // alone.
    QTest::newRow("other letters and signs do nothing") << IDC_EDIT_WRITE_MEM_DATA << "1" << QByteArray("gGzZ+.,;!#")
                                                        << "1";
    QTest::newRow("backspace deletes") << IDC_EDIT_WRITE_MEM_ADDR << "5E00" << QByteArray("\b\b") << "5E";
    // Home, then Delete, takes away the first digit.
    QTest::newRow("delete deletes") << IDC_EDIT_READ_MEM_ADDR << "5E00" << QByteArray("\x02\x7f") << "E00";
    // From the end of AC, Left and b give ABC, Home and 1 give 1ABC, End and 2 give 1ABC2. The
    // literal is split because a \x escape would take in a hex digit that follows it.
    QTest::newRow("cursor keys move") << IDC_EDIT_WRITE_E2PROM_DATA << "AC" << QByteArray("\x04" "b\x02" "1\x03" "2")
                                      << "1ABC2";
    // Had the shortcut selected the text, the 3 would have replaced it and left "3".
    QTest::newRow("select all shortcut has no effect") << IDC_EDIT_WRITE_MEM_DATA << "12" << QByteArray("\x01" "3")
                                                       << "123";
    QTest::newRow("cut shortcut has no effect") << IDC_EDIT_WRITE_E2PROM_DATA << "12" << QByteArray("\x01\x18")
                                                << "12";
    QTest::newRow("name field takes anything") << IDC_EDIT_NAME << "" << QByteArray("a-x Zg!") << "a-x Zg!";
}

void TestHexFilter::TypingIntoAField()
{
    QFETCH(int, id);
    QFETCH(QString, start);
    QFETCH(QByteArray, keys);
    QFETCH(QString, expected);
    CShownWindow w;
    QVERIFY(w.ok);
    auto* field = w.Get<QLineEdit>(id);
    field->setText(start);
    field->setFocus();
    // The rows count on the cursor standing after the last character with nothing selected.
    field->end(false);
    Type(field, keys);
    QCOMPARE(field->text(), expected);
}

void TestHexFilter::PasteShortcutOnlyWorksInTheNameField()
{
    CShownWindow w;
    QVERIFY(w.ok);
    // AB would be valid hex digits, so only blocking the paste itself can keep them out of the hex
    // fields.
    QApplication::clipboard()->setText(QStringLiteral("AB"));
    for (const char paste : {KEY_CTRL_V, KEY_SHIFT_INSERT}) {
        for (int id : {IDC_EDIT_READ_E2PROM_ADDR, IDC_EDIT_WRITE_E2PROM_DATA, IDC_EDIT_WRITE_MEM_DATA}) {
            auto* field = w.Get<QLineEdit>(id);
            field->clear();
            field->setFocus();
            Type(field, QByteArray(1, paste));
            QCOMPARE(field->text(), QString());
        }
        // The same key must work here, which proves that the clipboard and the simulated shortcut
        // are in order and that the hex fields were empty for the right reason.
        auto* name = w.dlg.m_editName;
        name->clear();
        name->setFocus();
        Type(name, QByteArray(1, paste));
        QCOMPARE(name->text(), QStringLiteral("AB"));
    }

    // Copy and cut by their Insert and Delete bindings do nothing in a hex field either.
    auto* data = w.dlg.m_editWriteE2promData;
    // The text differs from the clipboard's AB, so a copy or cut that got through would show
    // there, and a cut also in the field.
    data->setText(QStringLiteral("12"));
    data->setFocus();
    data->selectAll();
    Type(data, QByteArray(1, KEY_CTRL_INSERT));
    Type(data, QByteArray(1, KEY_SHIFT_DELETE));
    QCOMPARE(data->text(), QStringLiteral("12"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("AB"));
}

void TestHexFilter::HexFieldsOfferNoPasteByMenuOrDrop()
{
    // No key is sent in this test, so it does not check that the window became active.
    CShownWindow w;
    // Walks the whole id range; ids that belong to no line edit are skipped.
    for (int id = 1025; id <= 1046; ++id) {
        auto* field = qobject_cast<QLineEdit*>(w.dlg.Control(id));
        if (!field)
            continue;
        // The data read keeps its menu: it copies, and a read-only field offers no paste.
        QCOMPARE(field->contextMenuPolicy(), field->isReadOnly() ? Qt::DefaultContextMenu : Qt::NoContextMenu);
        QVERIFY(!field->acceptDrops());
    }
    // The name field is writable and keeps its menu, so it would fail the check in the loop; it
    // has to lie outside that range.
    QCOMPARE(w.dlg.m_editName->contextMenuPolicy(), Qt::DefaultContextMenu);
}

void TestHexFilter::DataReadCanBeCopiedButNotChanged_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("keys");
    // Both ways select everything with Ctrl+A first, then copy. Here "c" stands for Ctrl+C, which
    // the test translates itself.
    QTest::newRow("E2PROM data, Ctrl+C") << IDC_EDIT_READ_E2PROM_DATA << QByteArray("\x01" "c");
    QTest::newRow("E2PROM data, Ctrl+Insert") << IDC_EDIT_READ_E2PROM_DATA << QByteArray("\x01\x06");
    QTest::newRow("memory data, Ctrl+C") << IDC_EDIT_READ_MEM_DATA << QByteArray("\x01" "c");
    QTest::newRow("memory data, Ctrl+Insert") << IDC_EDIT_READ_MEM_DATA << QByteArray("\x01\x06");
}

void TestHexFilter::DataReadCanBeCopiedButNotChanged()
{
    QFETCH(int, id);
    QFETCH(QByteArray, keys);
    CShownWindow w;
    QVERIFY(w.ok);
    auto* field = w.Get<QLineEdit>(id);
    field->setText(QStringLiteral("AB0C"));
    field->setFocus();
    // Other text goes in first, so a copy that did nothing would be noticed.
    QApplication::clipboard()->setText(QStringLiteral("12"));
    for (char key : keys) {
        // Type would send a plain letter for this byte.
        if (key == 'c')
            QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        else
            Type(field, QByteArray(1, key));
    }
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("AB0C"));
    // Neither typing, pasting nor cutting changes it.
    field->setCursorPosition(4);
    // In order: a digit, Backspace, Ctrl+V, Shift+Insert, Ctrl+A, Ctrl+X and Shift+Delete. The
    // clipboard now holds AB0C, so a paste that worked would lengthen the text.
    Type(field, QByteArray("1\b\x16\x05\x01\x18\x07"));
    QCOMPARE(field->text(), QStringLiteral("AB0C"));
}

void TestHexFilter::SizeListTakesDigitsButNotOtherLetters()
{
    CShownWindow w;
    QVERIFY(w.ok);
    QComboBox* size = w.dlg.m_comboE2promSize;
    CKeySpy spy;
    size->installEventFilter(&spy);
    size->setFocus();

    // A list box jumps to an entry by its first typed character, so stray letters and the blank
    // must be stopped before they reach it.
    Type(size, "kxgz ");
    QCOMPARE(spy.presses, 0);
    QCOMPARE(size->currentText(), QStringLiteral("4K"));

    // The digit passes and selects the entry that starts with it.
    Type(size, "8");
    QCOMPARE(spy.presses, 1);
    QCOMPARE(size->currentText(), QStringLiteral("8K"));

    // The port and speed lists are outside the filter.
    CKeySpy baudSpy;
    w.dlg.m_comboBaud->installEventFilter(&baudSpy);
    w.dlg.m_comboBaud->setFocus();
    Type(w.dlg.m_comboBaud, "kx");
    // Both letters arrive here, the same ones the size list never saw.
    QCOMPARE(baudSpy.presses, 2);
}

void TestHexFilter::ButtonInTheRangeStillPressesWithSpace()
{
    CShownWindow w;
    QVERIFY(w.ok);
    QSignalSpy clicks(w.dlg.m_btnClear, &QPushButton::clicked);
    w.dlg.m_btnClear->setFocus();
    // Must exist before the key is sent, since the question may open and wait for its answer
    // inside the key click.
    CBoxAnswerer answerer;
    answerer.QueueAnswer(QMessageBox::No); // the clear's question
    // A blank is refused in the hex fields, but on a button Space is the key that presses it.
    QTest::keyClick(w.dlg.m_btnClear, Qt::Key_Space);
    QCOMPARE(clicks.count(), 1);
    // Waits for the declined clear to finish, so that the window is not destroyed in the middle of
    // it.
    QTRY_VERIFY(!w.dlg.IsWorking());
}

QTEST_MAIN(TestHexFilter)
#include "TestHexFilter.moc"
