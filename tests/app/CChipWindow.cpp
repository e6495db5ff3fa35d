/*
 * Joins the real window to a simulated chip so that a test can drive it as an operator would. The
 * constructor starts the chip, adds its path to the window's ports and puts a queue of answers in
 * place of the open-file dialog. Click waits until the work and its message boxes are over, while
 * Press leaves the wait to the test, which can then look at the window in mid-work. The free
 * functions build faults for the chip and turn its recorded commands into values Qt Test can
 * compare.
 */
#include "tests/app/CChipWindow.h"

#include <QApplication>
#include <filesystem>

#include "app/TextFileDialog.h"


namespace {

CSimChip::Options ChipOptions()
{
    CSimChip::Options options;
    options.restoreDelayMs = CChipWindow::RESTORE_DELAY_MS;
    return options;
}

} // namespace

CChipWindow::CChipWindow()
    : chip(ChipOptions()), folder(std::filesystem::path(temp.Path("x")).parent_path().string())
{
    started = chip.Start();
    dlg.AddPort(chip.SlavePath());
    dlg.SetFileChooser([this](const QString& title, std::string& path) {
        dialogTitles.push_back(title);
        if (chosen.empty())
            return false;
        // An empty queue counts as cancel; a queued std::nullopt does too, but is used up by this
        // one dialog.
        std::optional<std::string> next = chosen.front();
        chosen.pop_front();
        if (!next)
            return false;
        path = *next;
        return true;
    });
}

CChipWindow::~CChipWindow()
{
    // Members die in reverse order, so the box answerer and the file queue would go before the
    // window. Work still running then could need either of them.
    WaitIdle();
}

void CChipWindow::UseRealFileDialog()
{
    dlg.SetFileChooser([this](const QString& title, std::string& path) { return ChooseTextFile(&dlg, title, path); });
}

void CChipWindow::Press(int id)
{
    QTest::mouseClick(Button(id), Qt::LeftButton);
}

bool CChipWindow::Click(int id)
{
    if (!Button(id)->isEnabled())
        return false;
    Press(id);
    return WaitIdle();
}

bool CChipWindow::WaitIdle()
{
    // qWaitFor keeps the event loop turning, which the box answerer's timer needs to close a box.
    return QTest::qWaitFor([this] { return !dlg.IsWorking() && !QApplication::activeModalWidget(); }, IDLE_WAIT_MS);
}

std::vector<std::string> CChipWindow::Boxes() const
{
    const QString app = CWindowOperator::ApplicationName();
    std::vector<std::string> described;
    for (const CBoxAnswerer::CSeen& seen : boxes.Seen())
        described.push_back((seen.title == app ? QStringLiteral("app") : seen.title).toStdString() + "|" +
                            seen.text.toStdString());
    return described;
}

std::string CChipWindow::LastBox() const
{
    const std::vector<std::string> all = Boxes();
    return all.empty() ? std::string() : all.back();
}

Bytes CChipWindow::HoldImage(std::size_t n)
{
    const Bytes image = PatternImage(n);
    chip.SetEeprom(0, image);
    return image;
}

bool CChipWindow::LoadTable(const std::string& tableText)
{
    // Columns 0 to 4 carry no table characters.
    std::string contents;
    // 130 characters become lines of 64, 64 and 2.
    for (std::size_t i = 0; i < tableText.size(); i += 64)
        contents += "0000 " + tableText.substr(i, 64) + "\n";
    ChooseNext(temp.Write("table" + std::to_string(++m_nTables) + ".txt", contents));
    // Loading runs inside the click, also while a table is being written.
    Press(IDC_SELECT_TABLE_FILE);
    return dlg.Model().m_bTableLoaded;
}

SimFault FaultAt(SimFault::Kind kind, int commandIndex, int dataBytes)
{
    SimFault fault;
    fault.kind = kind;
    fault.commandIndex = commandIndex;
    fault.dataBytes = dataBytes;
    return fault;
}

SimFault HeldAnswer(int opcode)
{
    SimFault fault = SlowAnswers(opcode, HOLD_MS);
    fault.times = 1;
    return fault;
}

QByteArray ToQt(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

QList<QByteArray> Sent(const CSimChip& chip)
{
    QList<QByteArray> sent;
    for (const Bytes& command : chip.Commands())
        sent.append(ToQt(command));
    return sent;
}
