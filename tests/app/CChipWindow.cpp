#include "tests/app/CChipWindow.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>


namespace {

CSimChip::Options ChipOptions()
{
    CSimChip::Options options;
    options.restoreDelayMs = CChipWindow::RESTORE_DELAY_MS;
    return options;
}

std::string MakeFolder()
{
    std::string name = (std::filesystem::temp_directory_path() / "talvik-wire-XXXXXX").string();
    return mkdtemp(name.data()) ? name : std::string();
}

} // namespace

CChipWindow::CChipWindow() : chip(ChipOptions()), folder(MakeFolder())
{
    started = chip.Start();
    dlg.AddPort(chip.SlavePath());
    dlg.SetFileChooser([this](const QString& title, std::string& path) {
        dialogTitles.push_back(title);
        if (chosen.empty())
            return false;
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
    WaitIdle();
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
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

bool CChipWindow::LoadTable(const std::string& tableText)
{
    static int counter = 0;
    const std::string path = folder + "/table" + std::to_string(++counter) + ".txt";
    // Columns 0 to 4 carry no table characters.
    std::string contents;
    for (std::size_t i = 0; i < tableText.size(); i += 64)
        contents += "0000 " + tableText.substr(i, 64) + "\n";
    WriteFile(path, contents);
    ChooseNext(path);
    // Loading runs inside the click, also while a table is being written.
    Press(IDC_SELECT_TABLE_FILE);
    return dlg.m_bTableLoaded;
}

SimFault FaultAt(SimFault::Kind kind, int commandIndex, int dataBytes)
{
    SimFault fault;
    fault.kind = kind;
    fault.commandIndex = commandIndex;
    fault.dataBytes = dataBytes;
    return fault;
}

SimFault SlowAnswers(int opcode, int gapMs)
{
    SimFault fault;
    fault.kind = SimFault::Kind::Late;
    fault.opcode = opcode;
    fault.times = -1;
    fault.gapMs = gapMs;
    return fault;
}

std::string FileContents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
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
