// A module built like the add-in as far as the engine options dialogs go: the solve entry (so the
// Problem page's action 10 runs here), the option setters, the names updater's export and the
// add-in's resources. Its engine list holds the built-in engines and two entries registered for
// the test, an interval engine ("Ospreel.DLL") and a SOCP engine ("Culvane.DLL"), with their own
// parameter tables over the common one.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "addin_resources.inc"
#include "dialogs/options/engine_dialog.h"
#include "dialogs/options/model_dialog.h"
#include "dialogs/options/option_text.h"
#include "hostbridge/excel_application.h"
#include "macroapi/macro_exports.h"
#include "model/main_dlg.h"
#include "model/model_addin.h"
#include "modelformat/names_updater.h"
#include "options_module_api.h"
#include "solve/callback_exports.h"
#include "solve/engine_callbacks.h"
#include "solve/engine_list.h"
#include "solve/engine_table.h"
#include "solve/interpreter_stores.h"
#include "solve/solve_context.h"
#include "solve/solve_entry.h"
#include "solve_dialogs_api.h"

namespace {

constexpr double kIntMax = 2147483647.0;

// The test engines' own tables (the common table is loaded first).
const EngineParamEntry kIntervalParams[] = {
    {"param_accur\0Accuracy\0", 0, 1e-9, 1, 0.001},     {"param_resol\0Resolution\0", 0, 1e-6, 100, 5},
    {"param_absrel\0AbsRelStop\0", 0, 0, 1, 1},         {"param_stat\0AssumeStationary\0", 0, 0, 1, 0},
    {"param_second\0SecondOrder\0", 0, 0, 1, 0},        {"param_lptest\0LPTest\0", 0, 0, 1, 0},
    {"param_lpphase\0LPPhaseII\0", 0, 0, 1, 0},         {"param_method\0Method\0", 0, 1, 2, 1},
    {"\0", 0, 0, 0, 0},
};
const EngineParamEntry kSocpParams[] = {
    {"param_gap\0GapTolerance\0", 0, 1e-12, 1e-2, 1e-6}, {"param_feas\0FeasibilityTolerance\0", 0, 1e-12, 1e-2, 1e-6},
    {"param_step\0StepSizeFactor\0", 0, 0.01, 0.999, 0.99}, {"param_power\0PowerIndex\0", 0, 0, kIntMax, 1},
    {"param_dir\0SearchDirection\0", 0, 1, 4, 4},
    {"\0", 0, 0, 0, 0},
};

class CTestAddin final : public CModelAddin {
 public:
  CEngineList list{Access(), MakeEngineOptionsDialog};
  CMainDlg* open = nullptr;

  static EngineTableAccess Access() {
    EngineTableAccess a = DefaultEngineTableAccess();
    a.runSolve = nullptr;  // the engine table of action 8 is not needed here
    auto builtin = a.enumerate;
    a.enumerate = [builtin](wchar_t(*files)[32], wchar_t(*workbooks)[32], wchar_t(*engines)[32]) {
      int32_t n = builtin(files, workbooks, engines);
      const wchar_t* extra[2][3] = {{L"Ospreel.DLL", L"Ospreel.XLA", L"Test Interval Global"},
                                    {L"Culvane.DLL", L"Culvane.XLA", L"Test SOCP Barrier"}};
      for (const auto& e : extra) {
        wcscpy(files[n], e[0]);
        workbooks[n][0] = static_cast<wchar_t>(wcslen(e[1]));
        wcscpy(workbooks[n] + 1, e[1]);
        engines[n][0] = static_cast<wchar_t>(wcslen(e[2]));
        wcscpy(engines[n] + 1, e[2]);
        ++n;
      }
      return n;
    };
    auto limits = a.limits;
    a.limits = [limits](int32_t index, int32_t l[8]) {
      if (index < kBuiltinEngineCount) return limits(index, l);
      const int32_t mine[8] = {2147483647, 500, 2147483647, 0, 0, 0, 0, 0};
      std::copy(mine, mine + 8, l);
      return 1;
    };
    auto open = a.openParams;
    a.openParams = [open](int32_t index) -> const EngineParamEntry* {
      if (index == kBuiltinEngineCount) return kIntervalParams;
      if (index == kBuiltinEngineCount + 1) return kSocpParams;
      return open(index);
    };
    return a;
  }

  std::vector<CEngineInfo*> GetEngineList(bool rebuild) override {
    std::vector<CEngineInfo*> out;
    for (const auto& e : list.Get(rebuild)) out.push_back(e.get());
    return out;
  }
  int FindEngine(const std::wstring& name) override { return list.Find(name); }
  void ReloadDialogOptions(CEngineInfo& e) override { e.ReloadDialogOptions(); }
  void ApplyDialogOptions(CEngineInfo& e) override { e.ApplyDialogOptions(); }
  bool SetParamValue(CEngineInfo& e, const std::wstring& name, double value) override {
    return e.SetParamValue(name, value);
  }
  CString GetAddinFolder() override { return CString(); }
  CMainDlg* GetOpenDialog() override { return open; }
  void SetOpenDialog(CMainDlg* dialog) override { open = dialog; }
  void SetLastResult(int32_t) override {}
  int32_t GetLastResult() override { return 0; }
  void SetObjectiveValue(double) override {}
  double GetObjectiveValue() override { return 0; }
  std::unique_ptr<CModelOptionsPanel> MakeModelDialog(CMainDlg& owner) override { return ::MakeModelDialog(owner); }
  std::unique_ptr<CResultsPanel> MakeResultsDialog(CMainDlg&) override { return nullptr; }
};

std::unique_ptr<CTestAddin> g_addin;
CModelAddin* g_previous = nullptr;

// The Solver Model dialog's main dialog, and what its model check sees: a diagnosis made for the
// test and a recording report writer.
std::unique_ptr<CMainDlg> g_main;
std::vector<int32_t> g_diagnosis, g_sizes;
int32_t g_checkResult = -3;
std::wstring g_reports;
ModelCheckServices g_savedServices;

void InstallCheckServices() {
  ModelCheckServices& s = GetModelCheckServices();
  g_savedServices = s;
  s.run = [](int32_t action) -> int32_t {
    if (action == 7) return g_checkResult;
    if (action == 10) return g_sizes.empty() ? -1 : 0;
    return -1;
  };
  s.buffer = [](int index) -> const int32_t* {
    const std::vector<int32_t>& b = index == 1 ? g_diagnosis : g_sizes;
    return index > 1 || b.empty() ? nullptr : b.data();
  };
  s.structureReport = [](const CString& type, bool convexity) {
    g_reports += L"structure " + std::wstring(type.GetString()) + (convexity ? L" convexity\n" : L"\n");
  };
  s.transformationReport = [] { g_reports += L"transformation\n"; };
}

CEngineDialog* Find(const wchar_t* file) {
  if (!g_addin || !file) return nullptr;
  for (const auto& e : g_addin->list.Get())
    if (e->m_fileName == file) return dynamic_cast<CEngineDialog*>(e->m_dialog.get());
  return nullptr;
}

BOOL ModuleEntry(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    AfxSetResourceHandle(module);  // templates and strings come from this module, as from the add-in's
    SetupSolveContext(module, 1);
  }
  if (reason == DLL_PROCESS_DETACH) {
    Excel::g_excelApp.AttachDispatch(nullptr, FALSE);
    SetupSolveContext(module, 0);
  }
  return TRUE;
}

}  // namespace

extern "C" {

int32_t OptDlg_Attach(IDispatch* application) {
  Excel::g_excelApp.AttachDispatch(application, FALSE);
  if (SolveContext* context = GetSolveContext()) context->application = application;
  g_addin = std::make_unique<CTestAddin>();
  g_previous = SetModelAddin(g_addin.get());
  InstallCheckServices();
  g_diagnosis.clear();
  g_sizes.clear();
  g_checkResult = -3;
  g_reports.clear();
  return static_cast<int32_t>(g_addin->list.Get(true).size());
}

void OptDlg_Detach() {
  g_main.reset();
  GetModelCheckServices() = g_savedServices;
  SetModelAddin(g_previous);
  g_addin.reset();
  Excel::g_excelApp.AttachDispatch(nullptr, FALSE);
}

CEngineOptionsDialog* OptDlg_Dialog(const wchar_t* file) { return Find(file); }

int32_t OptDlg_Show(const wchar_t* file) {
  CEngineDialog* dialog = Find(file);
  return dialog ? static_cast<int32_t>(dialog->DoModal()) : -1;
}

void OptDlg_Suppress(int32_t on) {
  if (g_addin) g_addin->SetSuppressRecording(on != 0);
}

int32_t OptDlg_Visit(const wchar_t* file, int32_t operation, int32_t* position, const wchar_t* name, double* value) {
  CEngineDialog* dialog = Find(file);
  return dialog && dialog->VisitParameter(operation, position, name, value) ? 1 : 0;
}

int32_t OptDlg_Member(const wchar_t* file, int32_t field, wchar_t* out, int32_t size) {
  CEngineDialog* dialog = Find(file);
  if (!dialog || field < 0 || field >= static_cast<int32_t>(dialog->Values().size()) || size <= 0) return -1;
  const OptionField& f = dialog->Table().fields[static_cast<size_t>(field)];
  const OptionValue& v = dialog->Values()[static_cast<size_t>(field)];
  CString text;
  switch (f.kind) {
    case OptionKind::kCheck: text = IntegerText(v.check); break;
    case OptionKind::kRadio:
      for (int b = 0; b < f.buttons; ++b) text += v.radio[static_cast<size_t>(b)] ? L"1" : L"0";
      break;
    case OptionKind::kDouble: text = MacroNumber(v.number); break;
    case OptionKind::kInt: text = IntegerText(v.whole); break;
    default: text = v.text; break;
  }
  wcsncpy(out, text.GetString(), static_cast<size_t>(size - 1));
  out[size - 1] = 0;
  return 1;
}

// A Solver Parameters dialog without a window over the active sheet, holding its Solver Model dialog.
CModelOptionsPanel* OptDlg_ModelPanel() {
  if (!g_main) {
    g_main = std::make_unique<CMainDlg>();
    try {
      g_main->ReadModelNames(Excel::g_excelApp.GetActiveSheet());
    } catch (...) {
      // a sheet without a model: the new-model defaults stand
    }
  }
  return g_main->modelDialog.get();
}

// Shows the Solver Model dialog as the Model command does; DoModal's answer.
int32_t OptDlg_ModelShow() {
  OptDlg_ModelPanel();
  auto* dialog = dynamic_cast<CModelDialog*>(g_main->modelDialog.get());
  return dialog ? static_cast<int32_t>(dialog->DoModal()) : -1;
}

// The model check's answer (action 7), its diagnosis record (18 words) and the size record (4).
void OptDlg_SetCheck(int32_t result, const int32_t* diagnosis, const int32_t* sizes) {
  g_checkResult = result;
  g_diagnosis.assign(diagnosis, diagnosis + (diagnosis ? 18 : 0));
  // The words the dialog reads past the first eighteen are zero.
  if (diagnosis) g_diagnosis.resize(kDiagnosisInfeasibleWord + 1, 0);
  g_sizes.assign(sizes, sizes + (sizes ? 4 : 0));
}

// "name=value;" for each changed model option (CollectChangedParams), or the reports written.
int32_t OptDlg_ModelText(int32_t what, wchar_t* out, int32_t size) {
  std::wstring text;
  if (what == 0) {
    auto* dialog = dynamic_cast<CModelDialog*>(OptDlg_ModelPanel());
    std::vector<CEngineParam> changed;
    dialog->CollectChangedParams(changed);
    for (const CEngineParam& p : changed) text += p.m_name + L"=" + std::to_wstring(static_cast<int>(p.m_value)) + L";";
  } else if (what == 1) {
    text = g_reports;
  } else if (what == 2) {
    text = OptDlg_ModelPanel()->GetModelType().GetString();
  } else if (what == 3) {
    text = std::to_wstring(OptDlg_ModelPanel() && g_main->formulaMode);
  }
  if (size <= 0) return 0;
  wcsncpy(out, text.c_str(), static_cast<size_t>(size - 1));
  out[size - 1] = 0;
  return static_cast<int32_t>(text.size());
}

int32_t OptDlg_ModelVisit(int32_t operation, const wchar_t* name, double* value) {
  auto* dialog = dynamic_cast<CModelDialog*>(OptDlg_ModelPanel());
  return dialog && dialog->VisitParameter(operation, nullptr, name, value) ? 1 : 0;
}

// A pending model option from a model formula, as the main dialog's scan leaves it.
void OptDlg_ModelFormulaOption(const wchar_t* name, double value) {
  OptDlg_ModelPanel();
  CMainDlg::CEngineOption option;
  option.name = name;
  option.value = value;
  g_main->modelOptions.push_back(option);
}

// A field of a dialog's table: its hidden name, kind (OptionKind), empty-text meaning (EmptyText)
// and shown scale; -1 when there is no such field.
int32_t OptDlg_FieldInfo(const wchar_t* file, int32_t field, wchar_t* key, int32_t size, int32_t* kind,
                         int32_t* empty, double* scale) {
  CEngineDialog* dialog = Find(file);
  if (!dialog || field < 0 || field >= static_cast<int32_t>(dialog->Table().fields.size()) || size <= 0) return -1;
  const OptionField& f = dialog->Table().fields[static_cast<size_t>(field)];
  wcsncpy(key, f.key, static_cast<size_t>(size - 1));
  key[size - 1] = 0;
  *kind = static_cast<int32_t>(f.kind);
  *empty = static_cast<int32_t>(f.empty);
  *scale = f.shownScale;
  return 1;
}

// What an engine receives from the solve core's option callbacks on the active sheet: 0 an integer
// limit, 1 a double option, 2 the feature bits, 3 an integer item (codes as the engines ask them).
int32_t OptDlg_EngineReceives(int32_t kind, int32_t code, double* value) {
  SolveContext* context = GetSolveContext();
  if (!context || !value) return 0;
  switch (kind) {
    case 0: *value = HostGetIntLimit(context, code); return 1;
    case 1: return HostGetDoubleOption(context, value, code);
    case 2: *value = HostGetFeatureFlags(context, 0); return 1;
    case 3: *value = HostGetIntInfo(context, code); return 1;
    default: return 0;
  }
}

}  // extern "C"

namespace {
const WIN32_EXPORT kExports[] = {
    AMBREL_SOLVE_EXPORTS,
    AMBREL_MODEL_EXPORTS,
    AMBREL_ENGINE_CALLBACK_EXPORTS,
    {0, "EnumerateEngines", WIN32_PROC(EnumerateEngines)},
    {0, "GetEngineLimits", WIN32_PROC(GetEngineLimits)},
    {0, "OpenEngineParams", WIN32_PROC(OpenEngineParams)},
    {0, "CloseEngineParams", WIN32_PROC(CloseEngineParams)},
    {0, "OptDlg_Attach", WIN32_PROC(OptDlg_Attach)},
    {0, "OptDlg_Detach", WIN32_PROC(OptDlg_Detach)},
    {0, "OptDlg_Dialog", WIN32_PROC(OptDlg_Dialog)},
    {0, "OptDlg_Show", WIN32_PROC(OptDlg_Show)},
    {0, "OptDlg_Suppress", WIN32_PROC(OptDlg_Suppress)},
    {0, "OptDlg_Visit", WIN32_PROC(OptDlg_Visit)},
    {0, "OptDlg_Member", WIN32_PROC(OptDlg_Member)},
    {0, "OptDlg_ModelPanel", WIN32_PROC(OptDlg_ModelPanel)},
    {0, "OptDlg_ModelShow", WIN32_PROC(OptDlg_ModelShow)},
    {0, "OptDlg_SetCheck", WIN32_PROC(OptDlg_SetCheck)},
    {0, "OptDlg_ModelText", WIN32_PROC(OptDlg_ModelText)},
    {0, "OptDlg_ModelVisit", WIN32_PROC(OptDlg_ModelVisit)},
    {0, "OptDlg_ModelFormulaOption", WIN32_PROC(OptDlg_ModelFormulaOption)},
    {0, "OptDlg_EngineReceives", WIN32_PROC(OptDlg_EngineReceives)},
    {0, "OptDlg_FieldInfo", WIN32_PROC(OptDlg_FieldInfo)},
    // Saving and loading a model, with the two test engines in the list.
    {0, "SolvSave", WIN32_PROC(SolvSave)},
    {0, "SolvLoad", WIN32_PROC(SolvLoad)},
    SOLVE_DIALOGS_EXPORTS,
};
const WIN32_RESOURCE kResources[] = {AMBREL_ADDIN_RESOURCES};
}  // namespace

WIN32_DECLARE_MODULE_PACKED(ModuleEntry, kExports, kResources, ambrel_resources::kPackedResources,
                            ambrel_resources::kPackedBlock)
