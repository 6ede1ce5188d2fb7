// The hooks the host bridge calls into the add-in through (see addin_hooks_impl.h).
#include "addin/addin_hooks_impl.h"

#include "addin/my_addin.h"
#include "hostbridge/addin_hooks.h"
#include "model/run_in_excel.h"
#include "solve/sibling_notifier.h"

namespace Ambrel {
namespace {

class CAddinHooksImpl : public CAddinHooks {
 public:
  bool IsMainDialogOpen() override { return g_pAddin != nullptr && g_pAddin->mainDialog != nullptr; }
  Excel::CExcelWorksheet GetMainDialogWorksheet() override { return {}; }
  void EnsureEngineList() override {
    if (g_pAddin != nullptr) g_pAddin->GetEngineList();
  }
  bool NotifySiblingBegin() override {
    m_sibling = ::NotifySiblingBegin();
    return m_sibling != nullptr;
  }
  void NotifySiblingEnd() override {
    HWND window = m_sibling;
    m_sibling = nullptr;
    ::NotifySiblingEnd(window);
  }
  int RunInExcel(int action) override { return Ambrel::RunInExcel(action); }

 private:
  HWND m_sibling = nullptr;  // the window that agreed to hold, until the end notice
};

CAddinHooksImpl g_hooks;
CAddinHooks* g_previousHooks = nullptr;

}  // namespace

void InstallAddinHooks() { g_previousHooks = SetAddinHooks(&g_hooks); }
void RemoveAddinHooks() {
  if (GetAddinHooks() == &g_hooks) SetAddinHooks(g_previousHooks);
}

}  // namespace Ambrel
