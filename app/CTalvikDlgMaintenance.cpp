// The dump of the EEPROM into a file, the two restores and the clear.
#include <QComboBox>
#include <QPushButton>
#include <memory>

#include "app/CTalvikDlg.h"
#include "procedures/DumpEeprom.h"
#include "procedures/RestoreDefaults.h"

void CTalvikDlg::OnDumpEeprom()
{
    if (RefusedWhileTableWrites())
        return;
    std::string path;
    if (!m_fileChooser(QStringLiteral("Create a file to save E2PROM table"), path))
        return;
    m_btnDump->setEnabled(false);
    const int sizeIndex = m_comboE2promSize->currentIndex();
    // DumpEeprom appends ".txt" unless the name ends in it already.
    RunProcedure([path, sizeIndex](const CProcedureContext& ctx) { DumpEeprom(ctx, path, sizeIndex); },
                 [this] { m_btnDump->setEnabled(true); });
}

void CTalvikDlg::OnBackDefault512()
{
    if (RefusedWhileTableWrites())
        return;
    RestoreDefaults(false);
}

void CTalvikDlg::OnBackDefault1024()
{
    if (RefusedWhileTableWrites())
        return;
    RestoreDefaults(true);
}

void CTalvikDlg::RestoreDefaults(bool withThirdStep)
{
    RunProcedure([withThirdStep](const CProcedureContext& ctx) { BackDefault(ctx, withThirdStep); }, {});
}

void CTalvikDlg::OnClearLower3k()
{
    if (RefusedWhileTableWrites())
        return;
    auto confirmed = std::make_shared<bool>(false); // set by the worker, read after it has ended
    RunProcedure(
        [this, confirmed](const CProcedureContext& ctx) {
            ClearLower3k(ctx, [this, confirmed] {
                *confirmed = true;
                PostToWindow([this] { m_btnClear->setEnabled(false); });
            });
        },
        [this, confirmed] {
            if (*confirmed)
                m_btnClear->setEnabled(true);
        });
}
