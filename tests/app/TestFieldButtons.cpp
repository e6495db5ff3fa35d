// The field box end to end: the rows' reads and writes and the device name, through the window to the chip.
#include <QSignalSpy>

#include "tablefile/HexText.h"
#include "tests/app/CChipWindow.h"

namespace {

enum Row { EEPROM, MEMORY };

// The controls of one row, so that one test body can drive the EEPROM and the memory row alike.
// The members are all int and filled by position, so ids given in another order still compile but
// reach the wrong field.
struct CRowIds {
    int button, address, length, data;
};

CRowIds ReadRow(int row)
{
    return row == EEPROM ? CRowIds{IDC_READ_E2PROM, IDC_EDIT_READ_E2PROM_ADDR, IDC_EDIT_READ_E2PROM_LEN, IDC_EDIT_READ_E2PROM_DATA}
                         : CRowIds{IDC_READ_MEMORY, IDC_EDIT_READ_MEM_ADDR, IDC_EDIT_READ_MEM_LEN, IDC_EDIT_READ_MEM_DATA};
}

CRowIds WriteRow(int row)
{
    return row == EEPROM
               ? CRowIds{IDC_WRITE_E2PROM, IDC_EDIT_WRITE_E2PROM_ADDR, IDC_EDIT_WRITE_E2PROM_LEN, IDC_EDIT_WRITE_E2PROM_DATA}
               : CRowIds{IDC_WRITE_MEMORY, IDC_EDIT_WRITE_MEM_ADDR, IDC_EDIT_WRITE_MEM_LEN, IDC_EDIT_WRITE_MEM_DATA};
}

void FillRow(CChipWindow& w, const CRowIds& ids, const QString& address, const QString& length)
{
    w.Field(ids.address)->setText(address);
    w.Field(ids.length)->setText(length);
}

// The fixed 16 bytes a name takes in EEPROM. The resize pads a shorter name with zeros and would
// cut a longer one: "ABC" becomes 3 letters and 13 zeros, while 16 characters stay as they are,
// with no zero at the end.
QByteArray NameBytes(const QByteArray& name)
{
    QByteArray bytes = name;
    bytes.resize(16, '\0');
    return bytes;
}

} // namespace

// Each test builds its own CChipWindow, so chip, fields and recorded boxes start afresh. Qt Test
// feeds a test from the slot with the same name plus _data, so the two must be renamed together.
class TestFieldButtons : public QObject {
    Q_OBJECT
private slots:
    void ReadShowsTheBytesRead_data();
    void ReadShowsTheBytesRead();
    void FailedReadKeepsTheOldTextAndSaysSo_data();
    void FailedReadKeepsTheOldTextAndSaysSo();
    void WriteSendsWhatTheFieldsSay_data();
    void WriteSendsWhatTheFieldsSay();
    void FailedWriteShowsAnErrorBox_data();
    void FailedWriteShowsAnErrorBox();
    void ChangeNameWritesSixteenBytes_data();
    void ChangeNameWritesSixteenBytes();
    void WindowTakesNoOtherInputWhileAReadWaits();
    void TraceRecordsEveryPacket();
};

// Address and length are the hex text typed, chipBytes what the chip holds there beforehand,
// command the one packet expected in the chip's log, and shown the text the data field must end
// with. The values of a row must follow in the order of the columns.
void TestFieldButtons::ReadShowsTheBytesRead_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QByteArray>("chipBytes");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("shown");

    QTest::newRow("four bytes at 0010") << int(EEPROM) << "0010" << "04" << QByteArray("\x01\x02\x0A\xFF", 4)
                                        << ToQt(ReadCommand(OCF_READ_EEPROM, 0x0010, 4)) << "01020AFF";
    // A length of 00 is still sent, as a read of no bytes, and its empty answer clears the field.
    QTest::newRow("length 00 empties the field") << int(EEPROM) << "0000" << "00" << QByteArray()
                                                 << ToQt(ReadCommand(OCF_READ_EEPROM, 0x0000, 0)) << "";
    QTest::newRow("memory at 5E00") << int(MEMORY) << "5E00" << "02" << QByteArray("\x12\x34", 2)
                                    << ToQt(ReadCommand(OCF_READ_MEMORY, 0x5E00, 2)) << "1234";
}

void TestFieldButtons::ReadShowsTheBytesRead()
{
    QFETCH(int, row);
    QFETCH(QString, address);
    QFETCH(QString, length);
    QFETCH(QByteArray, chipBytes);
    QFETCH(QByteArray, command);
    QFETCH(QString, shown);

    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    const Bytes bytes(chipBytes.begin(), chipBytes.end());
    const std::size_t at = ReadHexField(address.toStdString(), 4);
    if (row == EEPROM)
        w.chip.SetEeprom(at, bytes);
    else
        w.chip.SetMemory(at, bytes);
    const CRowIds ids = ReadRow(row);
    FillRow(w, ids, address, length);
    // The marker makes a field that was not written visible, above all in the length 00 row, where
    // a field empty from the start would pass by itself.
    w.Field(ids.data)->setText(QStringLiteral("OLD"));

    QVERIFY(w.Click(ids.button));
    // Compares the whole list, so a second or repeated command fails as well. The version exchange
    // that TraceRecordsEveryPacket finds ahead of the read is not expected in this list.
    QCOMPARE(Sent(w.chip), QList<QByteArray>{command});
    QCOMPARE(w.Field(ids.data)->text(), shown);
    QVERIFY(w.Boxes().empty());
    QVERIFY(w.Button(ids.button)->isEnabled());
}

void TestFieldButtons::FailedReadKeepsTheOldTextAndSaysSo_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message");

    // The box's first line is the window's own; why the command failed goes below it.
    QTest::newRow("non-zero status")
        << int(EEPROM) << int(SimFault::Kind::Status)
        << "app|Read EEPROM fail!\nThe chip refused the command: status 0x01 (Unknown HCI Command).";
    // The fault leaves 1 data byte of the 4 asked. With the 2 address bytes and the length byte
    // ahead of it, 4 bytes follow the status where 3 + 4 = 7 were due. The event's own length byte
    // is 08: packet count 1, opcode 2, status 1 and those 4.
    QTest::newRow("fewer data bytes than asked")
        << int(EEPROM) << int(SimFault::Kind::ShortData)
        << "app|Read EEPROM fail!\nThe chip's answer could not be used: the answer was cut short: 4 of the 7 bytes "
           "expected came: 0E 08 01 29 FC 00 00 00 04 C0.";
    QTest::newRow("chip hangs up")
        << int(MEMORY) << int(SimFault::Kind::HangUp)
        << "app|Read Xmemory fail!\nThe link to the chip was lost: the port went away (a hang-up, or the adapter was "
           "unplugged).";
    QTest::newRow("no answer") << int(MEMORY) << int(SimFault::Kind::NoAnswer)
                               << "app|Read Xmemory fail!\nNo answer from the chip within 2.0 s. Check the port, the "
                                  "speed, the chip's power and wiring, and that no other program uses the port.";
}

void TestFieldButtons::FailedReadKeepsTheOldTextAndSaysSo()
{
    QFETCH(int, row);
    QFETCH(int, fault);
    QFETCH(QString, message);

    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    // Index 0 is the read itself, the first command the chip counts. The 1 is the number of data
    // bytes left in the answer, on which the message of the ShortData row depends.
    w.chip.AddFault(FaultAt(static_cast<SimFault::Kind>(fault), 0, 1));
    const CRowIds ids = ReadRow(row);
    FillRow(w, ids, QStringLiteral("0000"), QStringLiteral("04"));
    w.Field(ids.data)->setText(QStringLiteral("OLD"));

    QVERIFY(w.Click(ids.button));
    QCOMPARE(w.chip.CommandCount(), std::size_t(1));
    QCOMPARE(w.Field(ids.data)->text(), QStringLiteral("OLD"));
    // A link's own message may come first; the procedure's is the last.
    QCOMPARE(QString::fromStdString(w.LastBox()), message);
}

// Length is hex and counts bytes, while data is digits, two to a byte. An odd number of digits is
// taken as if a zero stood in front: "abc" is 0A BC, two bytes, so length 02 matches and 01 does
// not. A mismatch sends nothing, hence the empty command lists.
void TestFieldButtons::WriteSendsWhatTheFieldsSay_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QString>("message");

    QTest::newRow("abc with length 02") << int(EEPROM) << "0010" << "02" << "abc"
                                        << QList<QByteArray>{ToQt(WriteCommand(OCF_WRITE_EEPROM, 0x0010, {0x0A, 0xBC}))}
                                        << "app|Write EEPROM OK!";
    QTest::newRow("abc with length 01") << int(EEPROM) << "0010" << "01" << "abc" << QList<QByteArray>{}
                                        << "app|Length and Data are not match!";
    QTest::newRow("length 00 and no data") << int(EEPROM) << "0000" << "00" << ""
                                           << QList<QByteArray>{ToQt(WriteCommand(OCF_WRITE_EEPROM, 0x0000, {}))}
                                           << "app|Write EEPROM OK!";
    // 255 is an odd number of digits, so the first F stands alone as 0F and the other 254 make 127
    // bytes of FF, together the 128 bytes that length 80 asks for.
    Bytes full(128, 0xFF);
    full[0] = 0x0F;
    QTest::newRow("255 digits with length 80") << int(EEPROM) << "0100" << "80" << QString(255, QLatin1Char('F'))
                                               << QList<QByteArray>{ToQt(WriteCommand(OCF_WRITE_EEPROM, 0x0100, full))}
                                               << "app|Write EEPROM OK!";
    QTest::newRow("length above 80") << int(EEPROM) << "0000" << "81" << QString(300, QLatin1Char('F'))
                                     << QList<QByteArray>{} << "app|Length and Data are not match!";
    QTest::newRow("memory") << int(MEMORY) << "5E00" << "01" << "7F"
                            << QList<QByteArray>{ToQt(WriteCommand(OCF_WRITE_MEMORY, 0x5E00, {0x7F}))}
                            << "app|Write Xmemory OK!";
    QTest::newRow("memory mismatch") << int(MEMORY) << "5E00" << "02" << "7F" << QList<QByteArray>{}
                                     << "app|Length and Data are not match!";
}

void TestFieldButtons::WriteSendsWhatTheFieldsSay()
{
    QFETCH(int, row);
    QFETCH(QString, address);
    QFETCH(QString, length);
    QFETCH(QString, data);
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QString, message);

    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    const CRowIds ids = WriteRow(row);
    FillRow(w, ids, address, length);
    w.Field(ids.data)->setText(data);

    QVERIFY(w.Click(ids.button));
    QCOMPARE(Sent(w.chip), commands);
    // Exactly one box, also on success: a read shows its result in the field, but a write reports
    // by a box either way.
    QCOMPARE(w.Boxes(), std::vector<std::string>{message.toStdString()});
    QVERIFY(w.Button(ids.button)->isEnabled());
}

void TestFieldButtons::FailedWriteShowsAnErrorBox_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message");

    QTest::newRow("eeprom status") << int(EEPROM) << int(SimFault::Kind::Status) << "error|Write EEPROM Fail!";
    QTest::newRow("memory wrong echo") << int(MEMORY) << int(SimFault::Kind::WrongEcho) << "error|Write Xmemory Fail!";
    QTest::newRow("eeprom hang-up") << int(EEPROM) << int(SimFault::Kind::HangUp) << "error|Write EEPROM Fail!";
}

void TestFieldButtons::FailedWriteShowsAnErrorBox()
{
    QFETCH(int, row);
    QFETCH(int, fault);
    QFETCH(QString, message);

    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    w.chip.AddFault(FaultAt(static_cast<SimFault::Kind>(fault), 0));
    const CRowIds ids = WriteRow(row);
    FillRow(w, ids, QStringLiteral("0000"), QStringLiteral("01"));
    w.Field(ids.data)->setText(QStringLiteral("55"));

    QVERIFY(w.Click(ids.button));
    QCOMPARE(w.chip.CommandCount(), std::size_t(1));
    QCOMPARE(QString::fromStdString(w.LastBox()).section(QLatin1Char('\n'), 0, 0), message);
    QCOMPARE(w.boxes.Seen().back().icon, QMessageBox::Critical);
}

void TestFieldButtons::ChangeNameWritesSixteenBytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("fault"); // -1: none
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QString>("message");

    // Builds the expected command list from the name: one write of the padded 16 bytes at address
    // 0x000B, not several shorter ones.
    auto nameWrite = [](const QByteArray& name) {
        const QByteArray bytes = NameBytes(name);
        return QList<QByteArray>{ToQt(WriteCommand(OCF_WRITE_EEPROM, 0x000B, Bytes(bytes.begin(), bytes.end())))};
    };
    QTest::newRow("ABC and 13 zeros") << "ABC" << -1 << nameWrite("ABC") << "app|Change device name OK!";
    QTest::newRow("16 characters, no zero") << "0123456789ABCDEF" << -1 << nameWrite("0123456789ABCDEF")
                                            << "app|Change device name OK!";
    QTest::newRow("empty field") << "" << -1 << QList<QByteArray>{} << "app|Please input the device name";
    // The chip logs a refused command too, so the write of "ZORV HS", 7 characters and 9 zeros, is
    // expected although the box reports a failure.
    QTest::newRow("failed write") << "ZORV HS" << int(SimFault::Kind::Status) << nameWrite("ZORV HS")
                                  << "app|Change device name fail!\nThe chip refused the command: status 0x01 "
                                     "(Unknown HCI Command).";
}

void TestFieldButtons::ChangeNameWritesSixteenBytes()
{
    QFETCH(QString, name);
    QFETCH(int, fault);
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QString, message);

    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    if (fault >= 0)
        w.chip.AddFault(FaultAt(static_cast<SimFault::Kind>(fault), 0));
    w.Field(IDC_EDIT_NAME)->setText(name);

    QVERIFY(w.Click(IDC_CHANGE_NAME));
    QCOMPARE(Sent(w.chip), commands);
    QCOMPARE(w.Boxes(), std::vector<std::string>{message.toStdString()});
    // A plain box, also for the failure.
    QCOMPARE(w.boxes.Seen().back().icon, QMessageBox::NoIcon);
}

void TestFieldButtons::WindowTakesNoOtherInputWhileAReadWaits()
{
    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    // 0xFC29 is the full opcode of the EEPROM read: the vendor group 0x3F shifted left by 10 bits
    // gives 0xFC00, plus OCF_READ_EEPROM, 0x29. The answer must be held, or the read could end
    // before the input below is tried.
    w.chip.AddFault(HeldAnswer(0xFC29));
    QSignalSpy writeClicks(w.Button(IDC_WRITE_E2PROM), &QAbstractButton::clicked);

    // Press and not Click, because Click returns only after the work has ended, when the lock is
    // gone.
    w.Press(IDC_READ_E2PROM);
    QVERIFY(w.dlg.IsInputLocked());
    // The read's own button stays enabled: the lock, not the button, keeps input out.
    QVERIFY(w.Button(IDC_READ_E2PROM)->isEnabled());
    QTest::mouseClick(w.Button(IDC_WRITE_E2PROM), Qt::LeftButton);
    QTest::keyClick(w.Field(IDC_EDIT_NAME), Qt::Key_X);
    QVERIFY(w.WaitIdle());

    // Checked after the window is idle again, so input that was merely put off until the end of
    // the read would be found as well.
    QCOMPARE(writeClicks.count(), 0);
    // Address 0 and length 1 come from the row's fields as the window opens with them; the test
    // sets neither.
    QCOMPARE(Sent(w.chip), QList<QByteArray>{ToQt(ReadCommand(OCF_READ_EEPROM, 0x0000, 1))});
    QCOMPARE(w.Field(IDC_EDIT_NAME)->text(), QStringLiteral("ZORV HS"));
    QVERIFY(!w.dlg.IsInputLocked());
}

void TestFieldButtons::TraceRecordsEveryPacket()
{
    CChipWindow w;
    QVERIFY(w.started && w.window.ok);
    const std::string path = w.folder + "/trace.btsnoop";
    QVERIFY(w.dlg.SetTracePath(path));
    QVERIFY(w.Click(IDC_READ_E2PROM));
    QVERIFY(w.dlg.SetTracePath(std::string())); // closes the file

    const std::string trace = ReadWholeFile(path);
    // The size 8 is needed because the mark ends in a zero byte, which a plain C string would
    // drop.
    QVERIFY(trace.compare(0, 8, std::string("btsnoop\0", 8)) == 0);
    // The header, then the Read Local Version Information that brings the line
    // in step and its answer, then the command and its event, each with a record header.
    const std::size_t version = 1 + 3, versionAnswer = 1 + 2 + 4 + 8;
    // A packet starts with 1 type byte. The read then has a 3-byte header, 2 address bytes and a
    // length byte; its event has a 2-byte header, 4 bytes of packet count, opcode and status, the
    // same 3 bytes back and 1 data byte. The sum is 16 + 4 * 24 + 4 + 15 + 7 + 11 = 149 bytes.
    const std::size_t command = 1 + 6, event = 1 + 2 + 4 + 3 + 1;
    QCOMPARE(trace.size(), 16 + 24 + version + 24 + versionAnswer + 24 + command + 24 + event);
    QVERIFY(!w.dlg.SetTracePath(w.folder + "/no/such/folder/trace"));
}

// Makes main() with a QApplication, which the widgets need. The .moc include after it is needed
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestFieldButtons)
#include "TestFieldButtons.moc"
