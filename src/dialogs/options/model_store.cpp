// Shared steps of the Save Model and Load Model dialogs (see model_store.h).
#include "dialogs/options/model_store.h"

#include <vector>

#include "dialogs/options/load_model_dialog.h"
#include "dialogs/options/model_dialog.h"
#include "dialogs/options/save_model_dialog.h"
#include "dialogs/ref_edit.h"
#include "hostbridge/excel_application.h"
#include "model/main_dialog_commands.h"
#include "model/main_dlg.h"
#include "model/model_addin.h"
#include "model/model_queries.h"
#include "solve/engine_list.h"

ModelStoreCalls& GetModelStoreCalls() {
  static ModelStoreCalls calls;
  return calls;
}

long NeededSaveCells(CMainDlg* model, int format) {
  const long blocks = model ? model->variables.GetSize() : 0;
  const long constraints = model ? model->constraints.GetSize() : 0;
  if (format == 1) return 3 + blocks + constraints;
  long changed = 0;
  try {
    // The engine solver_eng numbers; a number past the list counts as the first engine.
    const std::vector<CEngineInfo*> engines = GetModelAddin().GetEngineList();
    if (!engines.empty()) {
      const int number = ModelEngineNumber(Excel::g_excelApp.GetActiveSheet(), static_cast<int>(engines.size()));
      std::vector<CEngineParam> params;
      engines[static_cast<size_t>(number - 1)]->GetChangedParams(params);
      changed += static_cast<long>(params.size());
    }
  } catch (Excel::CComException&) {
  }
  if (model) {
    if (auto* modelDialog = dynamic_cast<CModelDialog*>(model->modelDialog.get())) {
      std::vector<CEngineParam> params;
      modelDialog->CollectChangedParams(params);
      changed += static_cast<long>(params.size());
    }
  }
  return 2 + blocks + constraints + changed;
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

void InstallModelStoreDialogs(ModelStoreCalls calls) {
  if (calls.save) GetModelStoreCalls().save = std::move(calls.save);
  if (calls.load) GetModelStoreCalls().load = std::move(calls.load);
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
