// The hooks the host bridge calls into the add-in through (see addin_hooks_impl.h).
#include "addin/addin_hooks_impl.h"

#include "addin/my_addin.h"
#include "hostbridge/addin_hooks.h"
#include "hostbridge/addin_module.h"
#include "hostbridge/excel_application.h"

namespace Ambrel {
namespace {

class CAddinHooksImpl : public CAddinHooks {
 public:
  bool IsMainDialogOpen() override { return g_pAddin != nullptr && g_pAddin->mainDialog != nullptr; }
  Excel::CExcelWorksheet GetMainDialogWorksheet() override { return {}; }
  void EnsureEngineList() override {
    if (g_pAddin != nullptr) g_pAddin->GetEngineList();
  }
  bool NotifySiblingBegin() override { return false; }
  void NotifySiblingEnd() override {}
  int RunInExcel(int action) override { return RunSolveInExcel(action); }
};

CAddinHooksImpl g_hooks;
CAddinHooks* g_previousHooks = nullptr;

}  // namespace

int RunSolveInExcel(int action) {
  const CString separator = Excel::g_excelApp.GetListSeparator();
  CString text;
  text.Format(L"CALL(\"%s\"%s\"Solve\"%s\"JE\"%s%d)", GetAddinModulePath().GetString(), separator.GetString(),
              separator.GetString(), separator.GetString(), action);
  VARIANT answer = Excel::g_excelApp.ExecuteExcel4Macro(text.GetString());
  VARIANT number;
  VariantInit(&number);
  int result = -1;
  if (SUCCEEDED(VariantChangeType(&number, &answer, 0, VT_I4))) result = number.lVal;
  VariantClear(&answer);
  return result;
}

void InstallAddinHooks() { g_previousHooks = SetAddinHooks(&g_hooks); }
void RemoveAddinHooks() {
  if (GetAddinHooks() == &g_hooks) SetAddinHooks(g_previousHooks);
}

}  // namespace Ambrel
