// The field box: single reads and writes of EEPROM and memory ranges, and the device name.
#include <QLineEdit>
#include <memory>

#include "app/CTalvikDlg.h"

// The four range handlers differ only in the target and the fields they pass on; ReadRangeInto and
// WriteRangeFrom do the rest.
void CTalvikDlg::OnReadEeprom()
{
    ReadRangeInto(RangeTarget::Eeprom, m_editReadE2promAddr, m_editReadE2promLen, m_editReadE2promData);
}

void CTalvikDlg::OnWriteEeprom()
{
    WriteRangeFrom(RangeTarget::Eeprom, m_editWriteE2promAddr, m_editWriteE2promLen, m_editWriteE2promData);
}

void CTalvikDlg::OnReadMemory()
{
    ReadRangeInto(RangeTarget::Memory, m_editReadMemAddr, m_editReadMemLen, m_editReadMemData);
}

void CTalvikDlg::OnWriteMemory()
{
    WriteRangeFrom(RangeTarget::Memory, m_editWriteMemAddr, m_editWriteMemLen, m_editWriteMemData);
}

void CTalvikDlg::OnChangeName()
{
    if (RefusedWhileTableWrites())
        return;
    // One byte per character; what Latin-1 cannot hold becomes "?".
    const std::string name = m_editName->text().toLatin1().toStdString();
    // The worker gets its own copy of the name, so no widget is read off the window's thread.
    RunProcedure([name](const CProcedureContext& ctx) { ChangeName(ctx, name); }, {});
}

// Takes address and length as text on the window's thread, runs ReadRange on a worker and fills
// the data field in the completion step, back on the window's thread.
void CTalvikDlg::ReadRangeInto(RangeTarget target, QLineEdit* address, QLineEdit* length, QLineEdit* data)
{
    if (RefusedWhileTableWrites())
        return;
    const std::string addressText = address->text().toStdString();
    const std::string lengthText = length->text().toStdString();
    // Both lambdas run after this function has returned, so they share these two on the heap; the
    // completion step reads them once the worker is joined.
    auto read = std::make_shared<std::string>();
    auto result = std::make_shared<ProcedureResult>(ProcedureResult::Failed);
    RunProcedure(
        [=](const CProcedureContext& ctx) { *result = ReadRange(ctx, target, addressText, lengthText, *read); },
        [=] {
            // A failed read keeps the former text.
            if (*result == ProcedureResult::Done)
                data->setText(QString::fromStdString(*read));
        });
}

void CTalvikDlg::WriteRangeFrom(RangeTarget target, QLineEdit* address, QLineEdit* length, QLineEdit* data)
{
    if (RefusedWhileTableWrites())
        return;
    const std::string addressText = address->text().toStdString();
    const std::string lengthText = length->text().toStdString();
    const std::string dataText = data->text().toStdString();
    // The completion step is empty: the three fields keep their text however the write ends.
    RunProcedure(
        [=](const CProcedureContext& ctx) { WriteRange(ctx, target, addressText, lengthText, dataText); }, {});
}
