// Table writing on a worker of its own, and what the rest of the window does meanwhile.
#include <QPushButton>
#include <QComboBox>
#include <memory>

#include "app/CTalvikDlg.h"
#include "procedures/WriteTable.h"

// What one write works on, taken when the button was pressed.
struct CTalvikDlg::CTableWriteJob {
    CProcedureContext ctx;
    std::string table;  // a copy: a load meanwhile changes nothing here
    int sizeIndex = 0;
    bool confirmed = false; // set by the worker, read after it has ended
};

void CTalvikDlg::OnWriteTable()
{
    if (RefusedWhileTableWrites())
        return;
    auto job = std::make_shared<CTableWriteJob>(CTableWriteJob{
        ProcedureContext(), std::string(m_tableText.data(), static_cast<std::size_t>(m_nTableTextLen)),
        m_comboE2promSize->currentIndex()});
    m_bTableWriting = true;
    RunBackground([this, job] { WriteTableThread(this, job.get()); },
                  [this, job] {
                      m_bTableWriting = false;
                      if (job->confirmed)
                          m_btnWriteTable->setEnabled(true);
                  });
}

void CTalvikDlg::WriteTableThread(CTalvikDlg* dlg, CTableWriteJob* job)
{
    dlg->WriteTable(*job);
}

void CTalvikDlg::WriteTable(CTableWriteJob& job)
{
    ::WriteTable(job.ctx, job.table, job.sizeIndex, [this, &job] {
        job.confirmed = true;
        PostToWindow([this] { m_btnWriteTable->setEnabled(false); });
    });
}

bool CTalvikDlg::RefusedWhileTableWrites()
{
    if (!m_bTableWriting)
        return false;
    // The write holds the link: a second connection could only fail or interleave commands.
    Operator().Plain(TABLE_WRITE_RUNNING_TEXT);
    return true;
}

bool CTalvikDlg::MayClose()
{
    if (m_bTableWriting) {
        Operator().Plain(TABLE_WRITE_CLOSE_TEXT);
        return false;
    }
    // Busy work takes no input; it ends by itself.
    return !IsWorking();
}
