#include "app/CTalvikDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/WindowTitle.h"
#include "link/CBtsnoopTrace.h"

namespace {

// The window's font; its average character size sets the dialog units.
const char* const DIALOG_FONT_FAMILY = "DejaVu Sans";
constexpr int DIALOG_FONT_POINTS = 9;
constexpr int BAUD_DEFAULT_INDEX = 3;        // "115200"
constexpr int EEPROM_SIZE_DEFAULT_INDEX = 2; // "4K"

} // namespace

CTalvikDlg::CTalvikDlg(const CPortSource& ports, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_ports(ports),
      m_verdictFont(QStringLiteral("Verdana"))
{
    m_hIcon.addFile(QStringLiteral(":/talvik/talvik-32.png"), QSize(32, 32));
    m_hIcon.addFile(QStringLiteral(":/talvik/talvik-16.png"), QSize(16, 16));
    // Made once for the window's life, so repaints make no fonts.
    m_verdictFont.setPointSizeF(15);
    m_verdictFont.setWeight(QFont::Normal);

    QFont dialogFont(QString::fromLatin1(DIALOG_FONT_FAMILY));
    dialogFont.setPointSize(DIALOG_FONT_POINTS);
    setFont(dialogFont);

    CreateControls();
    ConnectControls();
    SetTabOrder();
    m_operator = std::make_unique<CWindowOperator>(this);
    m_progressSink = std::make_unique<CWindowProgress>(m_progress);
    m_fileChooser = [this](const QString& title, std::string& path) { return ChooseTextFile(this, title, path); };
    OnInitDialog();

    // Every event of the window's thread passes PreTranslateMessage first.
    qApp->installEventFilter(this);
}

CTalvikDlg::~CTalvikDlg()
{
    qApp->removeEventFilter(this);
    // Waiting boxes are answered No, so no worker waits for a window that is gone.
    m_operator->Shutdown();
    for (std::thread& worker : m_workers)
        worker.join();
}

void CTalvikDlg::OnInitDialog()
{
    setWindowIcon(m_hIcon);
    m_btnVerify->setEnabled(false);
    FillPortList();
    const int com1 = m_comboPort->findText(QStringLiteral("COM1"), Qt::MatchFixedString);
    if (m_comboPort->count() > 0)
        m_comboPort->setCurrentIndex(com1 >= 0 ? com1 : 0);
    m_comboBaud->setCurrentIndex(BAUD_DEFAULT_INDEX);
    OnUart();
    m_nVerdict = VERDICT_NONE;
    setWindowTitle(BuildWindowTitle());
    m_progress->setValue(0);
    m_progress->setRange(0, 100);

    const std::pair<QLineEdit*, std::pair<int, const char*>> fields[] = {
        {m_editName, {16, "ZORV HS"}},
        {m_editReadE2promAddr, {4, "0000"}},
        {m_editReadE2promLen, {2, "01"}},
        {m_editWriteE2promAddr, {4, "0000"}},
        {m_editWriteE2promLen, {2, "01"}},
        {m_editReadMemAddr, {4, "5E00"}},
        {m_editReadMemLen, {2, "01"}},
        {m_editWriteMemAddr, {4, "5E00"}},
        {m_editWriteMemLen, {2, "01"}},
    };
    for (const auto& [field, setting] : fields) {
        field->setMaxLength(setting.first);
        field->setText(QString::fromLatin1(setting.second));
    }
    m_comboE2promSize->setCurrentIndex(EEPROM_SIZE_DEFAULT_INDEX);
}

CLinkSettings CTalvikDlg::LinkSettings() const
{
    CLinkSettings settings;
    settings.kind = m_linkKind;
    settings.port = m_strPort;
    settings.baud = static_cast<std::uint32_t>(m_nBaud);
    return settings;
}

CProcedureContext CTalvikDlg::ProcedureContext()
{
    return CProcedureContext{*m_operator, *m_progressSink, LinkSettings(), m_trace.get()};
}

bool CTalvikDlg::SetTracePath(const std::string& path)
{
    m_trace.reset();
    m_strTracePath = path;
    if (path.empty())
        return true;
    auto trace = std::make_unique<CBtsnoopTrace>();
    if (!trace->Open(path))
        return false;
    m_trace = std::move(trace);
    return true;
}

void CTalvikDlg::reject()
{
    // A procedure still works with the window's fields and the chip: let it end first.
    if (!MayClose())
        return;
    QDialog::reject();
}

void CTalvikDlg::closeEvent(QCloseEvent* event)
{
    if (!MayClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CTalvikDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter reaches the window only from a field or a list (a focused push
    // button takes it itself); there it is the dialog's OK, which is ignored.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}
