// The port list, the speed list and the Interface radios.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAbstractItemView>
#include <QComboBox>
#include <QRadioButton>

#include "app/model/ControlIds.h"
#include "ports/CPortSource.h"
#include "ports/NaturalOrder.h"
#include "tests/app/AppTestSupport.h"

// Lets Qt Test carry the port list as a data column. It has to stand at global scope and ahead of
// the first addColumn that uses the type.
Q_DECLARE_METATYPE(std::vector<CPortEntry>)

class TestLinkSettings : public QObject {
    Q_OBJECT
private slots:
    void PortListFollowsTheSource_data();
    void PortListFollowsTheSource();
    void UsbDisablesBothListsAndKeepsPortAndSpeed();
    void UartReadsPortAndSpeedAfresh();
    void ToggledByAnAssistiveToolTheRadiosActAsOnAClick();
    void SelectingASpeedSetsIt_data();
    void SelectingASpeedSetsIt();
    void SelectingAPortSetsItsPath();
    void AddedPortIsListedOnceAndSelected();
    void UsbAdapterIsDescribedInTheToolTip();
    void PortListDropsDownWideEnoughForItsLongestEntry_data();
    void PortListDropsDownWideEnoughForItsLongestEntry();
    void NaturalOrderComparesNumbersByValue();
    void ShownNameOfAPathDropsTheDeviceFolder();
    void SystemPortsComeInNaturalOrder();
};

// An entry is the name to show and the path to open, and the two need not resemble each other:
// COM3 stands for /dev/ttyS2. The rows expect COM1 to be selected wherever it stands, and
// otherwise the first entry.
void TestLinkSettings::PortListFollowsTheSource_data()
{
    QTest::addColumn<std::vector<CPortEntry>>("ports");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("path");

    QTest::newRow("COM3 then COM1: both, COM1 selected")
        << std::vector<CPortEntry>{{"COM3", "/dev/ttyS2"}, {"COM1", "/dev/ttyS0"}} << QStringList{"COM3", "COM1"} << 1
        << "/dev/ttyS0";
    QTest::newRow("no COM1: the first")
        << std::vector<CPortEntry>{{"ttyUSB0", "/dev/ttyUSB0"}, {"ttyACM0", "/dev/ttyACM0"}}
        << QStringList{"TTYUSB0", "TTYACM0"} << 0 << "/dev/ttyUSB0";
    QTest::newRow("lower case shown upper case, path kept")
        << std::vector<CPortEntry>{{"com3", "/dev/ttyS2"}, {"com1", "/dev/ttyS0"}} << QStringList{"COM3", "COM1"} << 1
        << "/dev/ttyS0";
    // Only the whole name counts as COM1, so COM10 is selected here merely for being first.
    QTest::newRow("COM10 is not COM1") << std::vector<CPortEntry>{{"COM10", "/dev/ttyS9"}, {"COM2", "/dev/ttyS1"}}
                                       << QStringList{"COM10", "COM2"} << 0 << "/dev/ttyS9";
    QTest::newRow("empty: no selection, the bare prefix") << std::vector<CPortEntry>{} << QStringList{} << -1
                                                          << QString::fromLatin1(PORT_PATH_PREFIX);
}

void TestLinkSettings::PortListFollowsTheSource()
{
    QFETCH(std::vector<CPortEntry>, ports);
    QFETCH(QStringList, shown);
    QFETCH(int, selected);
    QFETCH(QString, path);
    CShownWindow w(ports);
    QStringList texts;
    for (int i = 0; i < w.dlg.m_comboPort->count(); ++i)
        texts << w.dlg.m_comboPort->itemText(i);
    QCOMPARE(texts, shown);
    QCOMPARE(w.dlg.m_comboPort->currentIndex(), selected);
    QCOMPARE(QString::fromStdString(w.dlg.Model().m_strPort), path);
    QCOMPARE(w.dlg.Model().m_linkKind, LINK_UART);
}

void TestLinkSettings::UsbDisablesBothListsAndKeepsPortAndSpeed()
{
    CShownWindow w(std::vector<CPortEntry>{{"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}});
    QVERIFY(w.ok);
    QTest::mouseClick(w.dlg.m_radioUsb, Qt::LeftButton);
    QVERIFY(w.dlg.m_radioUsb->isChecked());
    QVERIFY(!w.dlg.m_radioUart->isChecked());
    QVERIFY(!w.dlg.m_comboPort->isEnabled());
    QVERIFY(!w.dlg.m_comboBaud->isEnabled());
    QCOMPARE(w.dlg.Model().m_linkKind, LINK_USB);
    // The lists are disabled but their values stay in the model: the path of COM1 and the starting
    // speed of 115200.
    QCOMPARE(w.dlg.Model().m_strPort, std::string("/dev/ttyS0"));
    QCOMPARE(w.dlg.Model().m_nBaud, 115200);
    QCOMPARE(w.dlg.LinkSettings().kind, LINK_USB);
}

void TestLinkSettings::UartReadsPortAndSpeedAfresh()
{
    CShownWindow w(std::vector<CPortEntry>{{"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}});
    QVERIFY(w.ok);
    QTest::mouseClick(w.dlg.m_radioUsb, Qt::LeftButton);
    // Lists changed behind the handlers' back: UART must read them, not remember.
    w.dlg.m_comboPort->setCurrentIndex(1);
    w.dlg.m_comboBaud->setCurrentIndex(w.dlg.m_comboBaud->findText(QStringLiteral("9600")));
    // setCurrentIndex does not emit activated, which QComboBox keeps for a choice by the user, so
    // the model still has the old speed. This proves that the values found after the click on UART
    // were read by that click.
    QCOMPARE(w.dlg.Model().m_nBaud, 115200);
    QTest::mouseClick(w.dlg.m_radioUart, Qt::LeftButton);
    QVERIFY(w.dlg.m_radioUart->isChecked());
    QVERIFY(!w.dlg.m_radioUsb->isChecked());
    QVERIFY(w.dlg.m_comboPort->isEnabled());
    QVERIFY(w.dlg.m_comboBaud->isEnabled());
    QCOMPARE(w.dlg.Model().m_linkKind, LINK_UART);
    QCOMPARE(w.dlg.Model().m_strPort, std::string("/dev/ttyS1"));
    QCOMPARE(w.dlg.Model().m_nBaud, 9600);

    // UART while already on reads the lists again and changes nothing else.
    QTest::mouseClick(w.dlg.m_radioUart, Qt::LeftButton);
    QCOMPARE(w.dlg.Model().m_linkKind, LINK_UART);
    QCOMPARE(w.dlg.Model().m_strPort, std::string("/dev/ttyS1"));
    QCOMPARE(w.dlg.Model().m_nBaud, 9600);
    const CLinkSettings settings = w.dlg.LinkSettings();
    QCOMPARE(settings.port, std::string("/dev/ttyS1"));
    QCOMPARE(settings.baud, 9600u);
}

void TestLinkSettings::ToggledByAnAssistiveToolTheRadiosActAsOnAClick()
{
    CShownWindow w(std::vector<CPortEntry>{{"ttyS0", "/dev/ttyS0"}});
    QVERIFY(w.ok);
    // Works the radio through its accessibility interface, without a mouse event. A failed QVERIFY
    // returns from the lambda alone, before a null interface is used; the test is then marked as
    // failed but runs on.
    const auto toggle = [](QRadioButton* radio) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(radio);
        QVERIFY(accessible && accessible->actionInterface());
        QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    toggle(w.dlg.m_radioUsb);
    QVERIFY(w.dlg.m_radioUsb->isChecked());
    QVERIFY(!w.dlg.m_radioUart->isChecked());
    QVERIFY(!w.dlg.m_comboPort->isEnabled());
    QVERIFY(!w.dlg.m_comboBaud->isEnabled());
    QCOMPARE(w.dlg.LinkSettings().kind, LINK_USB);

    toggle(w.dlg.m_radioUart);
    QVERIFY(w.dlg.m_radioUart->isChecked());
    QVERIFY(w.dlg.m_comboPort->isEnabled());
    QCOMPARE(w.dlg.LinkSettings().kind, LINK_UART);
    QCOMPARE(w.dlg.LinkSettings().port, std::string("/dev/ttyS0"));
}

void TestLinkSettings::SelectingASpeedSetsIt_data()
{
    QTest::addColumn<QString>("speed");
    for (const char* speed : {"921600", "460800", "57600", "2400"})
        QTest::newRow(speed) << QString::fromLatin1(speed);
}

void TestLinkSettings::SelectingASpeedSetsIt()
{
    QFETCH(QString, speed);
    CShownWindow w(std::vector<CPortEntry>{{"COM1", "/dev/ttyS0"}});
    // findText gives -1 for a speed that is not listed, and setCurrentIndex(-1) would clear the
    // selection without an error, hence the check that follows.
    const int index = w.dlg.m_comboBaud->findText(speed);
    QVERIFY(index >= 0);
    w.dlg.m_comboBaud->setCurrentIndex(index);
    // Stands in for the user's choice: setCurrentIndex moves the selection but leaves out
    // activated, the signal that makes the model follow.
    emit w.dlg.m_comboBaud->activated(index);
    QCOMPARE(w.dlg.Model().m_nBaud, speed.toInt());
    QCOMPARE(w.dlg.Model().m_strPort, std::string("/dev/ttyS0"));
}

void TestLinkSettings::SelectingAPortSetsItsPath()
{
    CShownWindow w(std::vector<CPortEntry>{{"ttyS0", "/dev/ttyS0"}, {"ttyUSB0", "/dev/ttyUSB0"}});
    w.dlg.m_comboPort->setCurrentIndex(1);
    emit w.dlg.m_comboPort->activated(1);
    // The device's real name, not the upper-case one shown.
    QCOMPARE(w.dlg.Model().m_strPort, std::string("/dev/ttyUSB0"));
    QCOMPARE(w.dlg.Model().m_nBaud, 115200);
}

void TestLinkSettings::AddedPortIsListedOnceAndSelected()
{
    CShownWindow w(std::vector<CPortEntry>{{"COM1", "/dev/ttyS0"}, {"ttyUSB0", "/dev/ttyUSB0"}});
    // The shown name drops /dev/ and goes to upper case, PTS/7, while the model keeps the path
    // exactly as given. An added port is also selected at once.
    w.dlg.AddPort("/dev/pts/7");
    QCOMPARE(w.dlg.m_comboPort->count(), 3);
    QCOMPARE(w.dlg.m_comboPort->currentText(), QStringLiteral("PTS/7"));
    QCOMPARE(w.dlg.Model().m_strPort, std::string("/dev/pts/7"));

    // This path is already in the list, so the entry at index 1 is selected and the count stays at
    // 3.
    w.dlg.AddPort("/dev/ttyUSB0");
    QCOMPARE(w.dlg.m_comboPort->count(), 3);
    QCOMPARE(w.dlg.m_comboPort->currentIndex(), 1);
    QCOMPARE(w.dlg.Model().m_strPort, std::string("/dev/ttyUSB0"));

    // Outside /dev/ the whole path becomes the name.
    w.dlg.AddPort("/tmp/talvik-chip");
    QCOMPARE(w.dlg.m_comboPort->currentText(), QStringLiteral("/TMP/TALVIK-CHIP"));
    QCOMPARE(w.dlg.Model().m_strPort, std::string("/tmp/talvik-chip"));
}

// The entry keeps its name; what the adapter is shows when the pointer rests on it.
void TestLinkSettings::PortListDropsDownWideEnoughForItsLongestEntry_data()
{
    // added goes to AddPort, and longest is the text it must be shown as: the by-id path loses
    // /dev/ and is put in upper case.
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("longest");
    QTest::newRow("the simulated chip") << "SIMULATED-CHIP-1" << "SIMULATED-CHIP-1";
    QTest::newRow("a by-id path")
        << "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
        << "SERIAL/BY-ID/USB-FTDI_FT232R_USB_UART_A50285BI-IF00-PORT0";
}

// The closed box keeps the layout's size and shows the whole name as its tool
// tip; the open list is wide enough that no entry is cut.
void TestLinkSettings::PortListDropsDownWideEnoughForItsLongestEntry()
{
    QFETCH(QString, added);
    QFETCH(QString, longest);
    CShownWindow w(std::vector<CPortEntry>{{"COM1", "/dev/ttyS0"}});
    QComboBox* list = w.dlg.m_comboPort;
    // Taken before the long entry is added, so that a box growing with its content is noticed,
    // both right after AddPort and after the popup has closed.
    const QSize closed = list->size();
    w.dlg.AddPort(added.toStdString());
    QCOMPARE(list->currentText(), longest);
    QCOMPARE(list->size(), closed);
    QVERIFY(list->toolTip().startsWith(longest));
    list->showPopup();
    QWidget* popup = list->view()->window();
    QTRY_VERIFY(popup->isVisible());
    // The width of the text in the view's own font. It is compared with the viewport, which leaves
    // out the frame and a scroll bar.
    const int needed = QFontMetrics(list->view()->font()).horizontalAdvance(longest);
    QVERIFY2(list->view()->viewport()->width() >= needed,
             qPrintable(QStringLiteral("%1 < %2").arg(list->view()->viewport()->width()).arg(needed)));
    QCOMPARE(list->view()->textElideMode(), Qt::ElideNone);
    list->hidePopup();
    QCOMPARE(list->size(), closed);
    // Choosing a short entry again shows it whole in the tip too.
    list->setCurrentIndex(0);
    // The index changed without activated, so the tool tip has to follow the current entry itself
    // and not only a choice by the user.
    QVERIFY(list->toolTip().startsWith(QStringLiteral("COM1")));
}

void TestLinkSettings::UsbAdapterIsDescribedInTheToolTip()
{
    // The tip expected below takes the two ids, the product text, the serial and the by-id path
    // from here; the separate "FTDI" is not put in front of the product.
    const CUsbAdapter ftdi {"0403", "6001", "FTDI", "FT232R USB UART", "A50285BI", "00", "0",
                            "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"};
    CShownWindow w(std::vector<CPortEntry>{{"COM1", "/dev/ttyS0"}, {"ttyUSB0", "/dev/ttyUSB0", ftdi}});
    w.dlg.AddPort("/dev/pts/7");
    QCOMPARE(w.dlg.m_comboPort->itemText(1), QStringLiteral("TTYUSB0"));
    QCOMPARE(w.dlg.m_comboPort->itemData(1, Qt::ToolTipRole).toString(),
             QStringLiteral("0403:6001 FT232R USB UART, serial A50285BI, "
                            "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
    // Entries without a described adapter get no tip data at all, not an empty text: index 0 was
    // given none, and index 2 came by AddPort with a path alone.
    QVERIFY(!w.dlg.m_comboPort->itemData(0, Qt::ToolTipRole).isValid());
    QVERIFY(!w.dlg.m_comboPort->itemData(2, Qt::ToolTipRole).isValid());
    QCOMPARE(w.dlg.Model().m_strPort, std::string("/dev/pts/7"));
}

void TestLinkSettings::NaturalOrderComparesNumbersByValue()
{
    // In each pair the first name must sort first. Comparing characters would put ttyS10 ahead of
    // ttyS2, but as numbers 2 is less than 10. A name that is the start of another comes first
    // (tty, ttyS0), numbers of equal value put the shorter one first (ttyS1, ttyS01), and later
    // numbers count too (a2b3, a2b10).
    const std::pair<const char*, const char*> ordered[] = {
        {"ttyS2", "ttyS10"}, {"ttyS0", "ttyS1"}, {"ttyACM0", "ttyS0"}, {"ttyS9", "ttyUSB0"},
        {"ttyUSB1", "ttyUSB10"}, {"tty", "ttyS0"}, {"ttyS1", "ttyS01"}, {"a2b3", "a2b10"},
    };
    for (const auto& [a, b] : ordered) {
        QVERIFY2(NaturalLess(a, b), a);
        // Both directions and, below, a name against itself are tried, because a sort needs a
        // strict order: two names may not each be less than the other, nor a name less than
        // itself.
        QVERIFY2(!NaturalLess(b, a), b);
    }
    QVERIFY(!NaturalLess("ttyS3", "ttyS3"));
}

void TestLinkSettings::ShownNameOfAPathDropsTheDeviceFolder()
{
    QCOMPARE(PortNameForPath("/dev/ttyUSB0"), std::string("ttyUSB0"));
    QCOMPARE(PortNameForPath("/dev/pts/3"), std::string("pts/3"));
    QCOMPARE(PortNameForPath("/tmp/chip"), std::string("/tmp/chip"));
    // With nothing behind the folder the path stays whole, so the name does not come out empty.
    QCOMPARE(PortNameForPath("/dev/"), std::string("/dev/"));
}

void TestLinkSettings::SystemPortsComeInNaturalOrder()
{
    // Asks the real machine, so the list may be empty; the loop then checks nothing and the test
    // passes.
    const std::vector<CPortEntry> ports = ListSystemPorts();
    for (std::size_t i = 0; i < ports.size(); ++i) {
        QVERIFY(!ports[i].name.empty());
        QVERIFY(ports[i].path.rfind("/dev/", 0) == 0);
        // The first port has none before it. The check is that a name does not sort ahead of its
        // predecessor, which lets equal names pass.
        if (i > 0)
            QVERIFY(!NaturalLess(ports[i].name, ports[i - 1].name));
    }
}

QTEST_MAIN(TestLinkSettings)
#include "TestLinkSettings.moc"
