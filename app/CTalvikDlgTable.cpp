// The loaded table: choosing and reading the file, and verifying the chip against it.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <memory>
#include <vector>

#include "app/CTalvikDlg.h"
#include "procedures/ReadEepromBlock.h"
#include "procedures/VerifyTable.h"

void CTalvikDlg::OnSelectTableFile()
{
    m_bTableLoaded = false;
    std::string path;
    if (!ReadTableFile(m_tableText.data(), &m_nTableTextLen, &path))
        return;
    m_staticTableFile->setText(QFile::decodeName(QByteArray::fromStdString(path)));
    m_bTableLoaded = true;
    m_btnVerify->setEnabled(true);
    // A running write works on its own copy and enables its button when it ends.
    if (!m_bTableWriting)
        m_btnWriteTable->setEnabled(true);
}

bool CTalvikDlg::ReadTableFile(char* pszText, std::int32_t* pnChars, std::string* pPath)
{
    std::string path;
    if (!m_fileChooser(QStringLiteral("E2PROM Table File:"), path))
        return false;
    // The reader leaves the store and the count alone unless the whole file loads.
    if (!::ReadTableFile(path, pszText, pnChars, Operator()))
        return false;
    if (pPath)
        *pPath = path;
    return true;
}

void CTalvikDlg::OnVerifyTable()
{
    if (RefusedWhileTableWrites())
        return;
    if (!m_bTableLoaded) {
        Operator().Plain("Plese select a valid file!", "open file error");
        return;
    }
    // The earlier verdict is erased before the chip is read.
    m_nVerdict = VERDICT_NONE;
    update();
    m_btnVerify->setEnabled(false);
    m_staticResult->setText(QString());

    const std::string table(m_tableText.data(), static_cast<std::size_t>(m_nTableTextLen));
    const int sizeIndex = m_comboE2promSize->currentIndex();
    auto outcome = std::make_shared<CVerifyOutcome>();
    RunProcedure(
        [=](const CProcedureContext& ctx) {
            VerifyTable(ctx, table.data(), static_cast<int>(table.size()), sizeIndex, *outcome);
        },
        [this, outcome] {
            m_nVerdict = outcome->verdict;
            m_staticResult->setText(QString::fromStdString(outcome->resultText));
            // Also after a failed read, so that "Fail" shows at once.
            update();
            m_btnVerify->setEnabled(true);
        });
}

void CTalvikDlg::ReadEepromBlock(std::uint8_t* destination, int n, std::function<void(bool)> done)
{
    auto read = std::make_shared<bool>(false);
    RunProcedure([=](const CProcedureContext& ctx) { *read = ::ReadEepromBlock(ctx, destination, n); },
                 [read, done = std::move(done)] {
                     if (done)
                         done(*read);
                 });
}

bool CTalvikDlg::CompareTable(const char* table, const std::uint8_t* bytes, int n, std::string* mismatch)
{
    return ::CompareTable(table, bytes, n, mismatch, &Operator());
}
