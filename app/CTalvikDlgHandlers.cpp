// The buttons' procedures. They run the procedures of the core with the
// window's fields; until those are connected the buttons do nothing.
#include "app/CTalvikDlg.h"

void CTalvikDlg::OnSelectTableFile() {}
void CTalvikDlg::OnVerifyTable() {}
void CTalvikDlg::OnDumpEeprom() {}
void CTalvikDlg::OnChangeName() {}
void CTalvikDlg::OnReadEeprom() {}
void CTalvikDlg::OnWriteEeprom() {}
void CTalvikDlg::OnWriteTable() {}
void CTalvikDlg::OnBackDefault512() {}
void CTalvikDlg::OnBackDefault1024() {}
void CTalvikDlg::OnReadMemory() {}
void CTalvikDlg::OnWriteMemory() {}
void CTalvikDlg::OnClearLower3k() {}
