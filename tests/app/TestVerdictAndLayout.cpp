// The arrangement of the controls and the painted verdict.
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "app/CDialogUnits.h"
#include "app/model/VerdictColour.h"
#include "app/model/ControlIds.h"
#include "tests/app/AppTestSupport.h"

namespace {

// Pure blue marks a pass and pure red a fail on the normal window face. On a dark face the dialog
// is expected to paint a lighter shade instead, so there these two serve as the colours that must
// be absent.
QColor BLUE(0, 0, 255);
QColor RED(255, 0, 0);

// The painted word's box: top-left corner at the verdict point.
QRect WordBox(const QString& word)
{
    // The box only fits if the dialog paints the word in this same font. Where Verdana is missing,
    // Qt substitutes another family and the metrics follow the substitute.
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(15);
    const QFontMetrics metrics(font);
    // The advance and the line height enclose the letters with some blank margin, so the box is
    // larger than the coloured pixels inside it.
    return QRect(CTalvikDlg::VERDICT_X, CTalvikDlg::VERDICT_Y, metrics.horizontalAdvance(word), metrics.height());
}

// Leftovers of an earlier paint stay visible in this picture, whereas QWidget::grab() would render
// the dialog anew and hide them. The window must already be exposed, so callers wait for that
// first.
QImage Screen(CTalvikDlg& dlg)
{
    // What the window shows now, not a fresh rendering.
    return dlg.screen()->grabWindow(dlg.winId()).toImage();
}

// Looks at direct children only, so the inner widgets of a combo box do not count as controls of
// their own.
std::vector<QWidget*> Controls(const CTalvikDlg& dlg, bool withGroups)
{
    std::vector<QWidget*> controls;
    for (QWidget* widget : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A child that is a window has its geometry in screen coordinates, which cannot be
        // compared with the others. Group boxes surround other controls on purpose, so the overlap
        // test leaves them out.
        if (widget->isWindow() || (!withGroups && qobject_cast<QGroupBox*>(widget)))
            continue;
        controls.push_back(widget);
    }
    return controls;
}

// Builds the failure message for a control from its ID and its caption. A widget without the ID
// property contributes an empty string there, so its caption still identifies it.
QString Describe(const QWidget* widget)
{
    QString text = widget->property(CONTROL_ID_PROPERTY).toString();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        text += u' ' + button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget))
        text += u' ' + label->text();
    return text;
}

} // namespace

// Checks the fixed arrangement of the dialog and the verdict word painted straight onto its face.
// Each test opens its own window, so a verdict set in one cannot show in another. The layout tests
// compare widget rectangles; the paint tests set the verdict in the model and count coloured
// pixels inside the box that WordBox computes. Colour and position are checked on a rendering by
// grab(), while erasing and repeated painting are checked on the real screen contents.
class TestVerdictAndLayout : public QObject {
    Q_OBJECT
private slots:
    void WindowHasTheFixedSizeOfItsDialogUnits();
    void ControlsDoNotOverlapAndStayInside();
    void EveryCaptionIsFullyVisible();
    void VerdictBoxIsClearOfEveryControl();
    void VerdictIsPaintedInItsColourAtItsPlace_data();
    void VerdictIsPaintedInItsColourAtItsPlace();
    void VerdictStandsOutOnADarkPalette_data();
    void VerdictStandsOutOnADarkPalette();
    void ErasingRepaintAfterResetRemovesTheWord();
    void ManyRepaintsWithAVerdictShown();
};

void TestVerdictAndLayout::WindowHasTheFixedSizeOfItsDialogUnits()
{
    CShownWindow w;
    // The units come from the dialog's own font, so the expected size follows the font in use.
    // With a base width of 6 and a base height of 16, 320 by 381 units make 480 by 762 pixels.
    const CDialogUnits units(w.dlg.font());
    QCOMPARE(w.dlg.size(), QSize(units.X(320), units.Y(381)));
    // Equal minimum and maximum sizes are what keep the operator from resizing the window.
    QCOMPARE(w.dlg.minimumSize(), w.dlg.maximumSize());
    QVERIFY(!(w.dlg.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.dlg.windowFlags() & Qt::WindowMinimizeButtonHint);
    // Dialog units as templates use them: a quarter of the average character width, an eighth of the height.
    QCOMPARE(units.Rect(4, 8, 4, 8), QRect(units.BaseWidth(), units.BaseHeight(), units.BaseWidth(), units.BaseHeight()));
}

void TestVerdictAndLayout::ControlsDoNotOverlapAndStayInside()
{
    CShownWindow w;
    const std::vector<QWidget*> controls = Controls(w.dlg, false);
    // Without this floor, a lookup that found few or no controls would let the loops below pass
    // without checking anything.
    QVERIFY(controls.size() > 40);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        QVERIFY2(w.dlg.rect().contains(controls[i]->geometry()), qPrintable(Describe(controls[i])));
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            // Controls may touch: QRect's edges are inclusive, so one ending at x = 99 does not
            // intersect one starting at x = 100.
            QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                     qPrintable(Describe(controls[i]) + QStringLiteral(" / ") + Describe(controls[j])));
        }
    }
    // Group boxes hold their controls whole or not at all.
    for (QGroupBox* group : w.dlg.findChildren<QGroupBox*>()) {
        for (QWidget* control : controls) {
            const QRect r = control->geometry();
            QVERIFY2(!group->geometry().intersects(r) || group->geometry().contains(r), qPrintable(Describe(control)));
        }
    }
}

void TestVerdictAndLayout::EveryCaptionIsFullyVisible()
{
    CShownWindow w;
    for (QWidget* control : Controls(w.dlg, true)) {
        const QFontMetrics metrics(control->font());
        // A default QSize is -1 by -1. A control that matches no branch below, such as a line
        // edit, a word-wrapped label or the port list, keeps it and passes the final check.
        QSize needed;
        if (auto* button = qobject_cast<QPushButton*>(control))
            needed = QSize(metrics.horizontalAdvance(button->text()) + 8, metrics.height() + 4);
        else if (auto* radio = qobject_cast<QRadioButton*>(control))
            needed = radio->sizeHint();
        else if (auto* label = qobject_cast<QLabel*>(control); label && !label->wordWrap())
            needed = label->sizeHint();
        else if (auto* group = qobject_cast<QGroupBox*>(control))
            needed = QSize(metrics.horizontalAdvance(group->title()) + 8, 0);
        else if (auto* list = qobject_cast<QComboBox*>(control); list && list != w.dlg.m_comboPort) {
            // The list's own size hint depends on its size policy, so a throwaway combo box with
            // the same font and entries measures the width that the longest entry needs.
            QComboBox probe;
            probe.setFont(list->font());
            for (int i = 0; i < list->count(); ++i)
                probe.addItem(list->itemText(i));
            probe.setSizeAdjustPolicy(QComboBox::AdjustToContents);
            needed = QSize(probe.sizeHint().width(), metrics.height());
        }
        QVERIFY2(needed.width() <= control->width() && needed.height() <= control->height(),
                 qPrintable(Describe(control)));
    }
}

void TestVerdictAndLayout::VerdictBoxIsClearOfEveryControl()
{
    CShownWindow w;
    // Both words are tried because their widths differ, and with them the right edge of the box.
    for (const QString& word : {QStringLiteral("Pass"), QStringLiteral("Fail")}) {
        const QRect box = WordBox(word);
        QVERIFY(w.dlg.rect().contains(box));
        for (QWidget* control : Controls(w.dlg, true))
            QVERIFY2(!control->geometry().intersects(box), qPrintable(Describe(control)));
        // It lies in the free space above the result text.
        const QRect result = w.dlg.m_staticResult->geometry();
        // QRect::bottom() is the last row inside the box, so the strict comparison means that the
        // two share no row.
        QVERIFY(box.bottom() < result.top());
        QVERIFY(box.left() >= result.left() && box.right() <= result.right());
    }
}

void TestVerdictAndLayout::VerdictIsPaintedInItsColourAtItsPlace_data()
{
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("other");
    QTest::newRow("pass in blue") << int(VERDICT_PASS) << "Pass" << BLUE << RED;
    QTest::newRow("fail in red") << int(VERDICT_FAIL) << "Fail" << RED << BLUE;
    // The value 7 stands for one that matches no named verdict here; it must be painted like a
    // fail rather than left blank.
    QTest::newRow("any other value is a fail") << 7 << "Fail" << RED << BLUE;
}

void TestVerdictAndLayout::VerdictIsPaintedInItsColourAtItsPlace()
{
    QFETCH(int, verdict);
    QFETCH(QString, word);
    QFETCH(QColor, colour);
    QFETCH(QColor, other);
    CShownWindow w;
    // Writing the model is enough here, because grab() below renders the dialog with the value it
    // then finds.
    w.dlg.Model().m_nVerdict = static_cast<VerifyVerdict>(verdict);
    // The box is given in widget coordinates and used directly on image pixels, which holds at a
    // device pixel ratio of 1.
    const QImage image = w.dlg.grab().toImage();
    const QRect box = WordBox(word);
    const int inside = CountPixels(image, box, colour);
    QVERIFY2(inside > 30, qPrintable(QString::number(inside)));
    // Equal counts for the box and the whole image prove that no part of the word spills out and
    // that nothing else in the window uses this colour.
    QCOMPARE(CountPixels(image, image.rect(), colour), inside); // nowhere else
    QCOMPARE(CountPixels(image, box, other), 0);

    // Transparent: the window face shows between the letters.
    const QColor face = image.pixelColor(box.right() + 5, box.center().y());
    // The face colour is sampled five pixels right of the box, a spot that must stay free of
    // controls. A filled background behind the text would leave too few face pixels and fail here.
    QVERIFY(CountPixels(image, box, face) > box.width() * box.height() / 2);

    // The word starts at the point, not above or left of it.
    int left = image.width();
    // Both minimums start beyond the last pixel, so if no coloured pixel is found they stay there
    // and the range checks fail.
    int top = image.height();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (CountPixels(image, QRect(x, y, 1, 1), colour)) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
        }
    }
    // The first letter may start a little inside the box because of its side bearing, and further
    // down because the line height reaches above the capitals.
    QVERIFY2(left >= CTalvikDlg::VERDICT_X && left <= CTalvikDlg::VERDICT_X + 4, qPrintable(QString::number(left)));
    QVERIFY2(top >= CTalvikDlg::VERDICT_Y && top <= CTalvikDlg::VERDICT_Y + 8, qPrintable(QString::number(top)));
}

void TestVerdictAndLayout::VerdictStandsOutOnADarkPalette_data()
{
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QColor>("pure");
    QTest::addColumn<QColor>("face");
    QTest::newRow("pass on dark grey") << int(VERDICT_PASS) << "Pass" << BLUE << QColor(0x35, 0x35, 0x35);
    QTest::newRow("fail on dark grey") << int(VERDICT_FAIL) << "Fail" << RED << QColor(0x35, 0x35, 0x35);
    QTest::newRow("pass on black") << int(VERDICT_PASS) << "Pass" << BLUE << QColor(0, 0, 0);
}

void TestVerdictAndLayout::VerdictStandsOutOnADarkPalette()
{
    QFETCH(int, verdict);
    QFETCH(QString, word);
    QFETCH(QColor, pure);
    QFETCH(QColor, face);
    CShownWindow w;
    QPalette dark = w.dlg.palette();
    dark.setColor(QPalette::Window, face);
    // Only the Window colour changes, and it must be set before the grab so that the verdict is
    // painted against the new face.
    w.dlg.setPalette(dark);
    w.dlg.Model().m_nVerdict = static_cast<VerifyVerdict>(verdict);
    const QImage image = w.dlg.grab().toImage();
    const QRect box = WordBox(word);

    // Painted in the same hue, lighter, and no longer pure.
    const CRgb painted = VerdictColour(static_cast<VerifyVerdict>(verdict), {face.red(), face.green(), face.blue()});
    const QColor expected(painted.red, painted.green, painted.blue);
    // Lightening must keep the hue: (120, 120, 255) has hue 240 just like pure blue, but a higher
    // lightness.
    QCOMPARE(expected.hue(), pure.hue());
    QVERIFY(expected.lightness() > pure.lightness());
    QVERIFY(ContrastRatio(painted, {face.red(), face.green(), face.blue()}) >= 4.5);
    int exact = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            exact += image.pixelColor(x, y) == expected ? 1 : 0;
    }
    // Smoothed letter edges blend with the face, so only the fully covered pixels equal the
    // expected colour, and they are the ones counted.
    QVERIFY2(exact > 30, qPrintable(QString::number(exact)));
    QCOMPARE(CountPixels(image, box, pure), 0);
}

void TestVerdictAndLayout::ErasingRepaintAfterResetRemovesTheWord()
{
    CShownWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.dlg));
    const QRect box = WordBox(QStringLiteral("Pass"));
    QCOMPARE(CountPixels(Screen(w.dlg), box, BLUE), 0);

    w.dlg.Model().m_nVerdict = VERDICT_PASS;
    // repaint() paints before it returns, while update() would only queue a paint and the screen
    // could still show the old state.
    w.dlg.repaint();
    QVERIFY(CountPixels(Screen(w.dlg), box, BLUE) > 30);

    w.dlg.Model().m_nVerdict = VERDICT_NONE;
    w.dlg.repaint();
    // The word is gone only if the repaint also clears the face beneath it; painting nothing over
    // the old pixels would leave the blue in place.
    QCOMPARE(CountPixels(Screen(w.dlg), box, BLUE), 0);

    w.dlg.Model().m_nVerdict = VERDICT_FAIL;
    w.dlg.repaint();
    // Going straight from one verdict to the other, no blue may remain around or beneath the red
    // letters.
    QCOMPARE(CountPixels(Screen(w.dlg), box, BLUE), 0);
    QVERIFY(CountPixels(Screen(w.dlg), box, RED) > 30);
}

void TestVerdictAndLayout::ManyRepaintsWithAVerdictShown()
{
    // The font is made once: thousands of paints leave nothing behind (the
    // sanitizer build reports any leak) and paint the same picture.
    CShownWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.dlg));
    w.dlg.Model().m_nVerdict = VERDICT_FAIL;
    w.dlg.repaint();
    const QImage first = Screen(w.dlg);
    // Only the word's box is repainted. If the face were not cleared each time, the smoothed edges
    // would grow denser with every pass and the final comparison would fail.
    for (int i = 0; i < 2000; ++i)
        w.dlg.repaint(WordBox(QStringLiteral("Fail")));
    QCOMPARE(Screen(w.dlg), first);
}

// Generates main() with a QApplication and runs the private slots as tests. The moc file is
// included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestVerdictAndLayout)
#include "TestVerdictAndLayout.moc"
