// The Solver Parameters dialog's Add, Change and Delete commands for variable blocks and
// constraints.
#include "model/main_dlg.h"

void CMainDlg::OnAdd() {}
void CMainDlg::OnChange() {}
void CMainDlg::OnDelete() {}
