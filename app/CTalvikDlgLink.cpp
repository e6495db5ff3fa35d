// The link settings: the Interface radios and the port and speed lists.
#include "app/CTalvikDlg.h"

#include <QComboBox>
#include <QRadioButton>
#include <cstdlib>

#include "app/ports/CPortSource.h"

namespace {

// The speed as the C library reads it from the first maxChars characters.
std::int32_t ReadBaud(const QString& text, int maxChars)
{
    return std::atoi(text.left(maxChars).toStdString().c_str());
}

constexpr int SHOWN_SPEED_CHARS = 6;
constexpr int SELECTED_SPEED_CHARS = 7;

} // namespace

void CTalvikDlg::FillPortList()
{
    m_comboPort->clear();
    for (const CPortEntry& port : m_ports.Ports()) {
        if (!port.path.empty())
            AddPortEntry(port.name, port.path);
    }
    if (m_comboPort->count() > 0)
        m_comboPort->setCurrentIndex(0);
}

void CTalvikDlg::AddPortEntry(const std::string& name, const std::string& path)
{
    // The list shows its entries in upper case; the path keeps the device's real name.
    m_comboPort->addItem(QString::fromStdString(name).toUpper(), QString::fromStdString(path));
}

void CTalvikDlg::AddPort(const std::string& path)
{
    int index = m_comboPort->findData(QString::fromStdString(path));
    if (index < 0) {
        AddPortEntry(PortNameForPath(path), path);
        index = m_comboPort->count() - 1;
    }
    m_comboPort->setCurrentIndex(index);
    OnSelchangePort();
}

std::string CTalvikDlg::SelectedPortPath(int index) const
{
    if (index < 0)
        return PORT_PATH_PREFIX;
    return m_comboPort->itemData(index).toString().toStdString();
}

void CTalvikDlg::OnUart()
{
    m_radioUsb->setChecked(false);
    m_radioUart->setChecked(true);
    m_comboPort->setEnabled(true);
    m_comboBaud->setEnabled(true);
    m_linkKind = LINK_UART;
    m_strPort = SelectedPortPath(m_comboPort->currentIndex());
    m_nBaud = ReadBaud(m_comboBaud->currentText(), SHOWN_SPEED_CHARS);
}

void CTalvikDlg::OnUsb()
{
    m_radioUsb->setChecked(true);
    m_radioUart->setChecked(false);
    m_comboPort->setEnabled(false);
    m_comboBaud->setEnabled(false);
    m_linkKind = LINK_USB;
}

void CTalvikDlg::OnSelchangePort()
{
    m_strPort = SelectedPortPath(m_comboPort->currentIndex());
}

void CTalvikDlg::OnSelchangeBaud()
{
    m_nBaud = ReadBaud(m_comboBaud->itemText(m_comboBaud->currentIndex()), SELECTED_SPEED_CHARS);
}
