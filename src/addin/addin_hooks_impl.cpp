// The hooks the host bridge calls into the add-in through (see addin_hooks_impl.h).
#include "addin/addin_hooks_impl.h"

#include <algorithm>

#include "addin/companion_workbook.h"
#include "addin/my_addin.h"
#include "dialogbase/ref_edit.h"
#include "dialogs/options/model_dialog.h"
#include "dialogs/options/model_store.h"
#include "hostbridge/addin_hooks.h"
#include "hostbridge/addin_module.h"
#include "macroapi/finish_hooks.h"
#include "model/main_dialog_commands.h"
#include "model/main_dlg.h"
#include "model/model_addin.h"
#include "modelformat/run_in_excel.h"
#include "solve/sibling_notifier.h"

namespace Ambrel {
namespace {

// Connects the host bridge and the in-memory model to the add-in object through two static
// objects, one for each hook interface. Most calls forward to g_pAddin, and where it is null they
// return a neutral value, do nothing or use a local fallback. InstallAddinHooks registers both
// objects and keeps the ones they replace; RemoveAddinHooks undoes this in reverse order.
class CAddinHooksImpl : public CAddinHooks {
 public:
  bool IsMainDialogOpen() override { return g_pAddin != nullptr && g_pAddin->mainDialog != nullptr; }
  Excel::CExcelWorksheet GetMainDialogWorksheet() override {
    return IsMainDialogOpen() ? g_pAddin->mainDialog->worksheet : Excel::CExcelWorksheet();
  }
  void EnsureEngineList() override {
    if (g_pAddin != nullptr) g_pAddin->GetEngineList();
  }
  bool NotifySiblingBegin() override {
    // The :: matters here and in the other forwarders of the same name: without it the method
    // would call itself. The window is kept so that the end notice reaches the one that agreed.
    m_sibling = ::NotifySiblingBegin();
    return m_sibling != nullptr;
  }
  void NotifySiblingEnd() override {
    HWND window = m_sibling;
    // Cleared before the notice goes out, so the member no longer names a window whose hold is
    // ending.
    m_sibling = nullptr;
    ::NotifySiblingEnd(window);
  }
  int RunInExcel(int action) override { return Ambrel::RunInExcel(action); }

 private:
  HWND m_sibling = nullptr;  // the window that agreed to hold, until the end notice
};

// What the in-memory model needs of the add-in object; its Solver Model dialog comes from the
// dialogs layer (the Solver Results dialog is not built yet: a model holds none).
class CModelAddinImpl : public CModelAddin {
 public:
  // The pointers are borrowed: the engines stay owned by the add-in object's list, so callers must
  // not delete them. Without an add-in object the list is empty.
  std::vector<CEngineInfo*> GetEngineList(bool rebuild) override {
    std::vector<CEngineInfo*> out;
    if (g_pAddin == nullptr) return out;
    for (const auto& engine : g_pAddin->GetEngineList(rebuild)) out.push_back(engine.get());
    return out;
  }
  int32_t GetBuiltInEngineCount() override {
    if (g_pAddin == nullptr) return 0;
    // Called for its effect on the engine list, not its result, before the count is read.
    g_pAddin->GetEngineList();
    return g_pAddin->engines.EngineCount();
  }
  int FindEngine(const std::wstring& name) override { return g_pAddin ? g_pAddin->FindEngine(name.c_str()) : -1; }
  void ReloadDialogOptions(CEngineInfo& engine) override { engine.ReloadDialogOptions(); }
  void ApplyDialogOptions(CEngineInfo& engine) override { engine.ApplyDialogOptions(); }
  bool SetParamValue(CEngineInfo& engine, const std::wstring& name, double value) override {
    return engine.SetParamValue(name, value);
  }
  CString GetAddinFolder() override {
    const CString path = GetAddinModulePath();
    // ReverseFind gives -1 when the character is absent, so max picks the last separator of either
    // kind. For C:\A\b.xll that is index 4, and Left(4) gives C:\A without a trailing separator.
    const int cut = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    return cut >= 0 ? path.Left(cut) : CString();
  }
  CMainDlg* GetOpenDialog() override { return g_pAddin ? g_pAddin->mainDialog : m_dialog; }
  void SetOpenDialog(CMainDlg* dialog) override {
    if (g_pAddin) g_pAddin->mainDialog = dialog;
    else m_dialog = dialog;
  }
  void SetLastResult(int32_t code) override {
    if (!g_pAddin) return;
    g_pAddin->lastResult = code;
    // The flag lets callers tell a stored code of 0 from no result yet, since GetLastResult
    // returns 0 in both cases.
    g_pAddin->hasLastResult = true;
  }
  int32_t GetLastResult() override { return g_pAddin ? g_pAddin->lastResult : 0; }
  bool HasLastResult() override { return g_pAddin && g_pAddin->hasLastResult; }
  void SetObjectiveValue(double value) override {
    if (g_pAddin) g_pAddin->objectiveValue = value;
  }
  double GetObjectiveValue() override { return g_pAddin ? g_pAddin->objectiveValue : 0; }
  // The suppression flag is the add-in object's, which the macro interface's reset sees too.
  bool GetSuppressRecording() override {
    // Until the add-in object exists, the base class holds the flag; the setter below makes the
    // same choice, so both use one place.
    return g_pAddin ? g_pAddin->suppressMacroRecording : CModelAddin::GetSuppressRecording();
  }
  void SetSuppressRecording(bool suppress) override {
    if (g_pAddin) g_pAddin->suppressMacroRecording = suppress;
    else CModelAddin::SetSuppressRecording(suppress);
  }
  bool ShowHelpTopic(HWND owner, const wchar_t* file, UINT topic) override {
    ::ShowHelpTopic(owner, file, topic);
    return false;
  }
  std::unique_ptr<CModelOptionsPanel> MakeModelDialog(CMainDlg& owner) override { return ::MakeModelDialog(owner); }
  std::unique_ptr<CResultsPanel> MakeResultsDialog(CMainDlg&) override { return nullptr; }
  void LoadCompanionMacros() override {
    if (g_pAddin) g_pAddin->LoadVbaMacros(true);
  }
  void ClearShowRefMacro() override { Macro::SetShowRefMacro(CString()); }

 private:
  CMainDlg* m_dialog = nullptr;  // before the add-in object exists
};

CAddinHooksImpl g_hooks;
CAddinHooks* g_previousHooks = nullptr;
CModelAddinImpl g_modelAddin;
CModelAddin* g_previousModelAddin = nullptr;

}  // namespace

void InstallAddinHooks() {
  // Pair each call with RemoveAddinHooks: a second install in a row would save these same objects
  // as the previous ones.
  g_previousHooks = SetAddinHooks(&g_hooks);
  g_previousModelAddin = SetModelAddin(&g_modelAddin);
  // Picked references are written relative to the open Solver Parameters dialog's model sheet.
  CRefEdit::SetModelWorksheetProvider([]() -> Excel::CExcelWorksheet {
    // An open dialog's sheet wins over the active sheet. Failing to get the active sheet yields an
    // empty worksheet, so no exception leaves the callback.
    if (g_hooks.IsMainDialogOpen()) return g_hooks.GetMainDialogWorksheet();
    try {
      return Excel::g_excelApp.GetActiveSheet();
    } catch (...) {
      return Excel::CExcelWorksheet();
    }
  });
  GetMainDialogCommands().showModelDialog = ShowModelDialog;
  InstallModelStoreDialogs();
}
void RemoveAddinHooks() {
  RemoveModelStoreDialogs();
  GetMainDialogCommands().showModelDialog = nullptr;
  CRefEdit::SetModelWorksheetProvider(nullptr);
  // The earlier object is put back only while this one is still registered, so a replacement
  // installed later by other code is left alone. The hooks below follow the same rule.
  if (&GetModelAddin() == &g_modelAddin) SetModelAddin(g_previousModelAddin);
  if (GetAddinHooks() == &g_hooks) SetAddinHooks(g_previousHooks);
}

}  // namespace Ambrel
