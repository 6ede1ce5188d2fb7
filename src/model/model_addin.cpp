// The installed CModelAddin, and the built-in one that serves until the add-in installs its own.
#include "model/model_addin.h"

#include "hostbridge/addin_module.h"

namespace {

// Gives the model layer an add-in object at all times: GetModelAddin returns the installed one, or
// the built-in one while the installed pointer is null. The built-in one has no engines or dialogs
// and answers with an empty list, -1, false or null, yet it does hold the open dialog, last result
// and objective value. That state is its own and is not carried over when SetModelAddin switches
// objects.
class CBareModelAddin final : public CModelAddin {
 public:
  std::vector<CEngineInfo*> GetEngineList(bool) override { return {}; }
  int FindEngine(const std::wstring&) override { return -1; }
  void ReloadDialogOptions(CEngineInfo&) override {}
  void ApplyDialogOptions(CEngineInfo&) override {}
  bool SetParamValue(CEngineInfo&, const std::wstring&, double) override { return false; }
  CString GetAddinFolder() override { return CString(); }
  CMainDlg* GetOpenDialog() override { return m_dialog; }
  void SetOpenDialog(CMainDlg* dialog) override { m_dialog = dialog; }
  void SetLastResult(int32_t code) override {
    m_lastResult = code;
    m_hasLastResult = true;
  }
  int32_t GetLastResult() override { return m_lastResult; }
  bool HasLastResult() override { return m_hasLastResult; }
  void SetObjectiveValue(double value) override { m_objectiveValue = value; }
  double GetObjectiveValue() override { return m_objectiveValue; }
  std::unique_ptr<CModelOptionsPanel> MakeModelDialog(CMainDlg&) override { return nullptr; }
  std::unique_ptr<CResultsPanel> MakeResultsDialog(CMainDlg&) override { return nullptr; }

 private:
  CMainDlg* m_dialog = nullptr;
  int32_t m_lastResult = 0;
  bool m_hasLastResult = false;
  double m_objectiveValue = 0;
};

CBareModelAddin g_bare;
CModelAddin* g_installed = nullptr;

}  // namespace

CModelAddin& GetModelAddin() { return g_installed ? *g_installed : g_bare; }

// Only the pointer is stored and nothing is deleted, so `addin` must outlive its installation;
// passing the returned pointer back later restores the previous state.
CModelAddin* SetModelAddin(CModelAddin* addin) {
  CModelAddin* previous = g_installed;
  g_installed = addin;
  return previous;
}

CString ModelCaption() {
  CString caption = LoadAddinString(2001);
  return caption.IsEmpty() ? CString(L"Ambrel V7.0") : caption;
}
