// Shared steps of the Save Model and Load Model dialogs (see model_store.h).
#include "dialogs/options/model_store.h"

#include "dialogbase/ref_edit.h"
#include "dialogs/options/load_model_dialog.h"
#include "dialogs/options/save_model_dialog.h"
#include "hostbridge/excel_application.h"
#include "macroapi/macro_exports.h"
#include "macroapi/model_save.h"
#include "model/main_dialog_commands.h"
#include "model/main_dlg.h"
#include "model/model_addin.h"

ModelStoreCalls& GetModelStoreCalls() {
  static ModelStoreCalls calls;
  return calls;
}

long NeededSaveCells(CMainDlg* model, int format) {
  const bool functionForm = format != 1;
  if (!model) return functionForm ? 2 : 3;
  return Ambrel::Macro::SavedModelCellCount(*model, functionForm);
}

CString DisplayReference(const CString& externalLocalAddress) {
  return Excel::g_excelApp.FormatReference(externalLocalAddress.GetString(), Excel::g_excelApp.GetActiveSheet());
}

namespace {

// Gives the options dialog back to the user after a nested dialog: shown by the hide guard, here
// the owner stays disabled under it and the dialog takes the foreground and the focus.
void ReturnToOptions(CDialog& optionsDialog) {
  if (!optionsDialog.GetSafeHwnd()) return;
  if (HWND top = TopWindowOf(optionsDialog.GetSafeHwnd())) {
    ::SetForegroundWindow(top);
    ::EnableWindow(top, FALSE);
  }
  optionsDialog.SetForegroundWindow();
  optionsDialog.SetFocus();
}

}  // namespace

void RunSaveModelFromPage(CWnd* page, CDialog& optionsDialog, const std::function<bool()>& applyOptions) {
  if (applyOptions && !applyOptions()) return;
  {
    CHideWindow hide(&optionsDialog, TRUE);
    CDlgSave save(page);
    save.DoModal();
  }
  ReturnToOptions(optionsDialog);
}

void RunLoadModelFromPage(CWnd* page, CDialog& optionsDialog) {
  bool loaded = false;
  {
    CHideWindow hide(&optionsDialog, TRUE);
    CDlgLoad load(page);
    loaded = load.DoModal() == IDOK;
  }
  if (!loaded) {
    ReturnToOptions(optionsDialog);
    return;
  }
  // The loaded model carries its own options: the dialog's values must not overwrite them.
  optionsDialog.EndDialog(IDOK);
  if (CMainDlg* model = GetModelAddin().GetOpenDialog()) model->reopenOptions = true;
}

void InstallModelStoreDialogs() {
  GetModelStoreCalls() = ModelStoreCalls{SolvSave, SolvLoad};
  CMainDialogCommands& commands = GetMainDialogCommands();
  commands.showSaveModel = [](CMainDlg& dialog) {
    CDlgSave save(&dialog);
    save.DoModal();
  };
  commands.showLoadModel = [](CMainDlg& dialog) {
    CDlgLoad load(&dialog);
    return load.DoModal() == IDOK;
  };
}

void RemoveModelStoreDialogs() {
  CMainDialogCommands& commands = GetMainDialogCommands();
  commands.showSaveModel = nullptr;
  commands.showLoadModel = nullptr;
  GetModelStoreCalls() = ModelStoreCalls{};
}

RECT ChildClientRect(CWnd& dialog, int id) {
  RECT rect{};
  if (CWnd* control = dialog.GetDlgItem(id)) {
    control->GetWindowRect(&rect);
    dialog.ScreenToClient(&rect);
  }
  return rect;
}

void MoveChildTo(CWnd& dialog, int id, const RECT& rect) {
  if (CWnd* control = dialog.GetDlgItem(id))
    control->SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                          SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowChild(CWnd& dialog, int id, bool show) {
  if (CWnd* control = dialog.GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}
