// A module built like the add-in as far as the in-memory model goes: it links the model layer,
// exports Internal_UpdateNames (so a write's CALL reaches this very module) and carries the
// add-in's resources. Memory_Do runs one command on a CMainDlg kept between calls, with engines
// made for the test; models travel as text (see model_text.h). ModelRoundTrip reads and writes the
// active sheet's model from a CALL of macro text in xlhost, which hands the module its Application
// through SolveX.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "addin_resources.inc"
#include "hostbridge/addin_module.h"
#include "hostbridge/excel_application.h"
#include "model/formula_parser.h"
#include "model/main_dialog_commands.h"
#include "model/main_dlg.h"
#include "model/model_addin.h"
#include "model/model_queries.h"
#include "model_text.h"
#include "modelformat/names_updater.h"
#include "solve/engine_list.h"

namespace {

// Engines made for the test: names "Engine 1" ... with the capability words given.
class CTestAddin final : public CModelAddin {
 public:
  std::vector<std::unique_ptr<CEngineInfo>> engines;
  std::vector<std::wstring> log;  // what the model asked of the engines
  CMainDlg* open = nullptr;
  int32_t lastResult = 0;
  double objectiveValue = 0;
  CString modelType;

  std::vector<CEngineInfo*> GetEngineList(bool) override {
    std::vector<CEngineInfo*> out;
    for (auto& e : engines) out.push_back(e.get());
    return out;
  }
  int FindEngine(const std::wstring& name) override { return FindEngineIndex(engines, name); }
  void ReloadDialogOptions(CEngineInfo& e) override { log.push_back(L"reload " + std::to_wstring(e.m_index)); }
  void ApplyDialogOptions(CEngineInfo& e) override { log.push_back(L"apply " + std::to_wstring(e.m_index)); }
  bool SetParamValue(CEngineInfo& e, const std::wstring& name, double value) override {
    std::wostringstream s;
    s << L"set " << e.m_index << L" " << name << L"=" << value;
    log.push_back(s.str());
    return true;
  }
  CString GetAddinFolder() override { return CString(); }
  CMainDlg* GetOpenDialog() override { return open; }
  void SetOpenDialog(CMainDlg* dialog) override { open = dialog; }
  void SetLastResult(int32_t code) override { lastResult = code; }
  int32_t GetLastResult() override { return lastResult; }
  void SetObjectiveValue(double value) override { objectiveValue = value; }
  double GetObjectiveValue() override { return objectiveValue; }
  std::unique_ptr<CModelOptionsPanel> MakeModelDialog(CMainDlg&) override;
  std::unique_ptr<CResultsPanel> MakeResultsDialog(CMainDlg&) override { return nullptr; }
};

class CTestModelPanel final : public CModelOptionsPanel {
 public:
  explicit CTestModelPanel(CTestAddin& addin) : m_addin(addin) {}
  void LoadFromNames() override {}
  void ApplyOptions() override {}
  CString GetModelType() override { return m_addin.modelType; }

 private:
  CTestAddin& m_addin;
};

std::unique_ptr<CModelOptionsPanel> CTestAddin::MakeModelDialog(CMainDlg&) {
  return std::make_unique<CTestModelPanel>(*this);
}

// The controls of the Solver Parameters dialog at the ids the model binds (OK first, so that no
// reference edit takes the focus and starts picking).
const wchar_t kMainTemplate[] =
    L"DIALOG 0 0 320 220 \"Solver Parameters\" CAPTION SYSMENU\n"
    L"DEFPUSHBUTTON 1 \"OK\" 250 5 60 14\n"
    L"LTEXT 1100 \"Set Objective:\" 5 5 60 10\n"
    L"EDITTEXT 1008 \"\" 70 5 100 12\n"
    L"OWNERBUTTON 1039 \"\" 172 5 12 12\n"
    L"RADIOBUTTON 1009 \"Max\" 5 20 30 10 GROUP\n"
    L"RADIOBUTTON 1010 \"Min\" 40 20 30 10\n"
    L"RADIOBUTTON 1011 \"Value Of:\" 75 20 40 10\n"
    L"EDITTEXT 1047 \"\" 120 20 40 12\n"
    L"LTEXT 1101 \"By Changing Variable Cells:\" 5 35 100 10\n"
    L"EDITTEXT 1031 \"\" 5 45 160 12\n"
    L"OWNERBUTTON 1046 \"\" 167 45 12 12\n"
    L"LISTBOX 1037 \"\" 5 60 160 40\n"
    L"PUSHBUTTON 1020 \"&Variables\" 170 60 50 14\n"
    L"LTEXT 1045 \"S&ubject to the Constraints:\" 5 105 100 10\n"
    L"LISTBOX 1001 \"\" 5 115 160 50\n"
    L"COMBOBOX 1013 \"\" 5 170 160 60\n"
    L"EDITTEXT 1188 \"\" 5 190 100 12\n"
    L"OWNERBUTTON 1189 \"\" 107 190 12 12\n"
    L"PUSHBUTTON 2 \"Close\" 250 25 60 14\n";

// What the window shows: each control's text (lists: their lines, "*" before the selected one).
std::wstring Controls(CMainDlg& d) {
  std::wostringstream s;
  const auto text = [&](int id) {
    CString t;
    d.GetDlgItemText(id, t);
    return std::wstring(t.View());
  };
  s << L"objective " << text(1008) << L"\n";
  s << L"goal " << d.IsDlgButtonChecked(1009) << d.IsDlgButtonChecked(1010) << d.IsDlgButtonChecked(1011) << L"\n";
  s << L"value " << text(1047) << (d.valueEdit.IsWindowEnabled() ? L"" : L" (disabled)") << L"\n";
  s << L"changing " << text(1031) << L"\n";
  for (int i = 0; i < d.variablesList.GetCount(); ++i) {
    CString line;
    d.variablesList.GetText(i, line);
    s << L"variables " << std::wstring(line.View()) << L"\n";
  }
  for (int i = 0; i < d.constraintsList.GetCount(); ++i) {
    CString line;
    d.constraintsList.GetText(i, line);
    s << L"constraints " << std::wstring(line.View()) << L"\n";
  }
  for (int i = 0; i < d.engineCombo.GetCount(); ++i) {
    CString line;
    d.engineCombo.GetLBText(i, line);
    s << L"engine " << (i == d.engineCombo.GetCurSel() ? L"*" : L"") << std::wstring(line.View()) << L"\n";
  }
  s << L"formula cell " << text(1188) << L"\n";
  return s.str();
}

CTestAddin g_addin;
std::unique_ptr<CMainDlg> g_dialog;
int g_resets = 0;                   // runs of the stand-in model reset
bool g_resetSawSuppressed = false;  // whether recording was suppressed while it ran
std::vector<std::unique_ptr<CMainDlg>> g_more;  // further dialogs, for the open-dialog pointer
IDispatch* g_application = nullptr;             // from SolveX, not owned

void SetEngines(std::wistringstream& in) {
  g_addin.engines.clear();
  std::wstring word;
  int index = 0;
  while (in >> word) {
    auto e = std::make_unique<CEngineInfo>();
    e->m_index = ++index;
    e->m_engineName = L"Engine " + std::to_wstring(index);
    e->m_capabilities = static_cast<int32_t>(std::wcstol(word.c_str(), nullptr, 0));
    g_addin.engines.push_back(std::move(e));
  }
}

std::wstring Rest(std::wistringstream& in) {
  std::wstring rest;
  std::getline(in, rest);
  if (!rest.empty() && rest[0] == L' ') rest.erase(0, 1);
  return rest;
}

Excel::CExcelWorksheet SheetNamed(const std::wstring& name) {
  if (name.empty()) return Excel::g_excelApp.GetActiveSheet();
  return Excel::g_excelApp.GetActiveWorkbook().GetWorksheets().GetItem(name.c_str());
}

int32_t Command(const std::wstring& line, std::wstring& out) {
  std::wistringstream in(line);
  std::wstring verb;
  in >> verb;
  if (verb == L"engines") {
    SetEngines(in);
    return 1;
  }
  if (verb == L"type") {
    g_addin.modelType = Rest(in).c_str();
    return 1;
  }
  if (verb == L"new") {
    g_dialog.reset();
    g_dialog = std::make_unique<CMainDlg>();
    return 1;
  }
  if (verb == L"another") {  // a further hidden model made while the first exists
    g_more.push_back(std::make_unique<CMainDlg>());
    return static_cast<int32_t>(g_more.size());
  }
  if (verb == L"drop") {  // drop dialog N (0: the first; k: the k-th further one)
    int n = 0;
    in >> n;
    if (n == 0) g_dialog.reset();
    else g_more.at(static_cast<size_t>(n - 1)).reset();
    return 1;
  }
  if (verb == L"open") {  // which dialog the open-dialog pointer names: 0, k, -1 (none), -2 (other)
    if (g_addin.open == nullptr) return -1;
    if (g_addin.open == g_dialog.get()) return 0;
    for (size_t i = 0; i < g_more.size(); ++i)
      if (g_addin.open == g_more[i].get()) return static_cast<int32_t>(i + 1);
    return -2;
  }
  if (verb == L"dialog103") {  // the dialog from the add-in's template 103, as the menu item opens it (modeless)
    g_dialog.reset();
    g_dialog = std::make_unique<CMainDlg>();
    AfxSetResourceHandle(Ambrel::GetAddinModule());  // this module carries the add-in's resources
    return g_dialog->Create(CMainDlg::kTemplateId) && g_dialog->HasWindow() ? 1 : 0;
  }
  if (verb == L"resethook") {  // Reset All's model reset: none, ok or throw; it notes the recording flag
    const std::wstring how = Rest(in);
    if (how == L"none") {
      GetMainDialogCommands().resetModel = nullptr;
    } else {
      GetMainDialogCommands().resetModel = [how]() -> int32_t {
        g_resetSawSuppressed = GetModelAddin().GetSuppressRecording();
        ++g_resets;
        if (how == L"throw") AfxThrowInvalidArgException();
        return 0;
      };
    }
    return 1;
  }
  if (verb == L"resets") {  // how often the reset ran; out: whether recording was suppressed meanwhile
    out = g_resetSawSuppressed ? L"suppressed" : L"recording";
    return g_resets;
  }
  if (verb == L"suppress") {  // the add-in's suppress-recording flag: set with 0/1, read without
    int on = -1;
    in >> on;
    if (on >= 0) GetModelAddin().SetSuppressRecording(on != 0);
    return GetModelAddin().GetSuppressRecording() ? 1 : 0;
  }
  if (verb == L"minsize") {  // "minsize reset" forgets the size, as a fresh process has it
    std::wstring what;
    in >> what;
    if (what == L"reset") CMainDlg::ResetMinimumTrackingSize();
    const SIZE s = CMainDlg::GetMinimumTrackingSize();
    out = std::to_wstring(s.cx) + L" " + std::to_wstring(s.cy);
    return 1;
  }
  if (verb == L"window") {  // a dialog with its window
    g_dialog.reset();
    g_dialog = std::make_unique<CMainDlg>();
    return g_dialog->CreateIndirect(kMainTemplate) && g_dialog->HasWindow() ? 1 : 0;
  }
  if (!g_dialog) g_dialog = std::make_unique<CMainDlg>();
  CMainDlg& d = *g_dialog;
  if (verb == L"controls") {
    out = Controls(d);
    return 1;
  }
  if (verb == L"command") {  // a button clicked
    int id = 0;
    in >> id;
    d.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(d.m_hWnd, id)));
    return 1;
  }
  if (verb == L"resize") {  // the window dragged to a size: out the client area's width and height
    int width = 0, height = 0;
    in >> width >> height;
    RECT r;
    d.GetWindowRect(&r);
    d.MoveWindow(r.left, r.top, width, height, TRUE);
    d.GetClientRect(&r);
    out = std::to_wstring(r.right - r.left) + L" " + std::to_wstring(r.bottom - r.top);
    return 1;
  }
  if (verb == L"rect") {  // a control's left, top, width and height in the client area
    int id = 0;
    in >> id;
    HWND control = ::GetDlgItem(d.m_hWnd, id);
    if (!control) return 0;
    RECT r;
    ::GetWindowRect(control, &r);
    d.ScreenToClient(&r);
    out = std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) + L" " +
          std::to_wstring(r.bottom - r.top);
    return 1;
  }
  if (verb == L"tracking") {  // the minimum tracking size the window answers
    MINMAXINFO info{};
    d.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    out = std::to_wstring(info.ptMinTrackSize.x) + L" " + std::to_wstring(info.ptMinTrackSize.y);
    return 1;
  }
  if (verb == L"settext") {  // settext ID TEXT
    int id = 0;
    in >> id;
    d.SetDlgItemText(id, Rest(in).c_str());
    return 1;
  }
  if (verb == L"click") {  // a radio button
    int id = 0;
    in >> id;
    d.CheckRadioButton(1009, 1011, id);
    return 1;
  }
  if (verb == L"pickengine") {  // the user chooses an item of the engine list box (-1: none)
    int item = 0;
    in >> item;
    d.engineCombo.SetCurSel(item);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CMainDlg::kEngineCombo, CBN_SELENDOK),
                  reinterpret_cast<LPARAM>(d.engineCombo.GetSafeHwnd()));
    return d.engineSelection;
  }
  if (verb == L"read") {
    d.ReadModelNames(SheetNamed(Rest(in)));
    out = ModelText(d);
    return 1;
  }
  if (verb == L"write") {
    const bool ok = d.WriteModelNames();
    out = ModelText(d);
    return ok ? 1 : 0;
  }
  if (verb == L"dump") {
    out = ModelText(d);
    return 1;
  }
  if (verb == L"load") {  // the model from text; "|" ends a line
    std::wstring text = Rest(in);
    for (wchar_t& c : text)
      if (c == L'|') c = L'\n';
    return LoadModelText(d, text) ? 1 : 0;
  }
  if (verb == L"sheet") {  // the model's worksheet
    d.worksheet = SheetNamed(Rest(in));
    return 1;
  }
  if (verb == L"fill") {
    int level = 0;
    in >> level;
    const int count = d.FillEngineCombo(false, level);
    std::wostringstream s;
    for (CEngineInfo* e : d.engineItems) s << e->m_index << L" ";
    s << L"selected " << (d.GetComboEngine() ? d.GetComboEngine()->m_index : 0);
    out = s.str();
    return count;
  }
  if (verb == L"applyoptions") {
    const bool any = d.ApplyEngineOptions();
    for (const std::wstring& entry : g_addin.log) out += entry + L"\n";
    g_addin.log.clear();
    return any ? 1 : 0;
  }
  if (verb == L"log") {
    for (const std::wstring& entry : g_addin.log) out += entry + L"\n";
    g_addin.log.clear();
    return 1;
  }
  if (verb == L"check") {
    const bool defined = CheckModelDefined();
    out = std::to_wstring(g_addin.lastResult) + L" " + std::to_wstring(g_addin.objectiveValue);
    return defined ? 1 : 0;
  }
  if (verb == L"hasint") return HasIntegerConstraints() ? 1 : 0;
  if (verb == L"hascone") return HasConicConstraints() ? 1 : 0;
  if (verb == L"countvars") return CountVariableNames(SheetNamed(Rest(in)));
  if (verb == L"selengine") {
    try {
      return GetSelectedEngine()->m_index;
    } catch (CException* e) {
      e->Delete();
      return -3;
    }
  }
  if (verb == L"findcon") {  // findcon RELATION CELL
    int relation = 0;
    in >> relation;
    const std::wstring cell = Rest(in);
    Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
    return FindConstraintForCell(Excel::g_excelApp, sheet, cell.c_str(), relation);
  }
  if (verb == L"sheetindex") {
    return GetWorksheetIndex(Excel::g_excelApp, Rest(in).c_str());
  }
  if (verb == L"parse") {  // a formula through the parser with the spreadsheet's references
    CFormulaParser parser;
    const std::wstring formula = Rest(in);
    if (!parser.Parse(formula.c_str(), true)) return 0;
    CString a, b, c, m;
    int n = 0;
    switch (parser.GetFunctionKind()) {
      case CFormulaParser::kConstraint:
        if (!parser.GetConstraint(a, n, b, c, m)) return 0;
        out = std::wstring(a.View()) + L"\t" + std::to_wstring(n) + L"\t" + std::wstring(b.View());
        return 1;
      case CFormulaParser::kVariable:
        if (!parser.GetVariable(a, c, m)) return 0;
        out = std::wstring(a.View());
        return 1;
      case CFormulaParser::kEngine:
        if (!parser.GetEngine(a, m)) return 0;
        out = std::wstring(a.View());
        return 1;
      default: return 0;
    }
  }
  return -9;
}

}  // namespace

// One command (see Command above) against the Application given. The result of the command; -1
// with the exception's text in `out` when a spreadsheet exception left it.
extern "C" int32_t Memory_Do(IDispatch* app, const wchar_t* command, wchar_t* out, int32_t size) {
  CModelAddin* previous = SetModelAddin(&g_addin);
  Excel::g_excelApp.AttachDispatch(app, FALSE);
  std::wstring text;
  int32_t result = 0;
  try {
    result = Command(command, text);
  } catch (Excel::CComException& e) {
    text = e.GetErrorMessage();
    result = -1;
  }
  if (size > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = 0;
  }
  SetModelAddin(previous);
  return result;
}

// Ends the test's dialogs while the spreadsheet is still there.
extern "C" void Memory_Reset() {
  g_more.clear();
  g_dialog.reset();
  g_addin.engines.clear();
  g_addin.log.clear();
  g_addin.open = nullptr;
  g_addin.SetSuppressRecording(false);
  GetMainDialogCommands() = CMainDialogCommands();
  g_resets = 0;
  g_resetSawSuppressed = false;
  Excel::g_excelApp.AttachDispatch(nullptr, FALSE);
}

extern "C" {

__attribute__((visibility("default"))) int32_t xlAutoOpen() { return 1; }
__attribute__((visibility("default"))) int32_t xlAutoClose() { return 1; }
__attribute__((visibility("default"))) int32_t SolveX(IDispatch* application) {
  g_application = application;
  return 0;
}

// Reads the active sheet's model into a hidden CMainDlg and writes it back; 1 when written.
__attribute__((visibility("default"))) int32_t ModelRoundTrip(int32_t) {
  if (!g_application) return -1;
  Excel::g_excelApp.AttachDispatch(g_application, FALSE);
  int32_t result = 0;
  try {
    CMainDlg dialog;
    dialog.ReadModelNames(Excel::g_excelApp.GetActiveSheet());
    result = dialog.WriteModelNames() ? 1 : 0;
  } catch (...) {
    result = -2;
  }
  Excel::g_excelApp.AttachDispatch(nullptr, FALSE);
  return result;
}

}  // extern "C"

namespace {
const WIN32_EXPORT kExports[] = {AMBREL_MODEL_EXPORTS,
                                 {1, "Memory_Do", WIN32_PROC(Memory_Do)},
                                 {2, "Memory_Reset", WIN32_PROC(Memory_Reset)},
                                 {3, "ModelRoundTrip", WIN32_PROC(ModelRoundTrip)},
                                 {4, "SolveX", WIN32_PROC(SolveX)},
                                 {5, "xlAutoOpen", WIN32_PROC(xlAutoOpen)},
                                 {6, "xlAutoClose", WIN32_PROC(xlAutoClose)}};
const WIN32_RESOURCE kResources[] = {AMBREL_ADDIN_RESOURCES};
}  // namespace

WIN32_DECLARE_MODULE_PACKED(nullptr, kExports, kResources, ambrel_resources::kPackedResources,
                            ambrel_resources::kPackedBlock)
