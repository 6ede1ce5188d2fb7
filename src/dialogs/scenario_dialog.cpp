// The Save Scenario dialog (see scenario_dialog.h).
#include "dialogs/scenario_dialog.h"

#include "hostbridge/addin_module.h"
#include "hostbridge/excel_misc.h"
#include "hostbridge/excel_range.h"
#include "hostbridge/excel_workbook.h"

namespace {

// Collects a scenario name, asks the installed source for the model's sheet and changing cells,
// and adds the scenario to that sheet. The source is process-wide state shared by all instances,
// and OK can save nothing until one is installed. OnOK is a chain of checks, each of which returns
// with the dialog still open; the base OnOK is reached only after Add has gone through.
constexpr UINT kIdsCaption = 2001;
constexpr UINT kIdsNameEmpty = 2012;
constexpr UINT kIdsTooManyCells = 2013;
constexpr UINT kIdsNameNotUnique = 2014;
constexpr UINT kHelpTopic = 1007;
constexpr const wchar_t* kHelpFile = L"Ambrel.hlp";

// Holds the source in a function-local static, so it is constructed on first use and can be
// installed from another file's static initialiser.
ScenarioCellsSource& Source() {
  static ScenarioCellsSource source;
  return source;
}

}  // namespace

// Moves the old source out before the new one goes in, so a caller can reinstall the returned
// value to undo its change.
ScenarioCellsSource SetScenarioCellsSource(ScenarioCellsSource source) {
  ScenarioCellsSource previous = std::move(Source());
  Source() = std::move(source);
  return previous;
}

BEGIN_MESSAGE_MAP(CDlgScenario, CSolverDialog)
  ON_BN_CLICKED(CDlgScenario::kHelpButton, &CDlgScenario::OnHelp)
END_MESSAGE_MAP()

CDlgScenario::CDlgScenario(CWnd* parent) : CSolverDialog(kTemplateId, parent) {}

void CDlgScenario::DoDataExchange(CDataExchange* dx) {
  CSolverDialog::DoDataExchange(dx);
  DDX_Text(dx, kNameEdit, name);
}

void CDlgScenario::ShowError(const CString& text) {
  MessageBoxW(m_hWnd, text.GetString(), LoadAddinString(kIdsCaption).GetString(), MB_OK | MB_ICONERROR);
}

void CDlgScenario::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (name.IsEmpty()) {  // not trimmed: a name of blanks goes on to the spreadsheet
    ShowError(LoadAddinString(kIdsNameEmpty));
    if (CWnd* edit = GetDlgItem(kNameEdit)) edit->SetFocus();
    return;
  }
  const std::optional<ScenarioCells> cells = Source() ? Source()() : std::nullopt;
  if (!cells || cells->references.empty()) return;  // no model: nothing to save, the dialog stays
  // Declared outside the try so that the handler can search it again; it is still unbound there if
  // the failure came before GetScenarios.
  Excel::CExcelScenarios scenarios;
  try {
    Excel::CExcelRange changing;
    for (size_t i = cells->references.size(); i-- > 0;) {
      Excel::CExcelRange block = Excel::g_excelApp.GetRange(cells->references[i].GetString());
      // Nothing is bound on the first pass, so that block seeds the range and later ones are
      // joined to it: A, B, C gives C, then C with B, then both with A.
      changing = changing.GetIDispatch() ? Excel::g_excelApp.Union(changing, block) : block;
    }
    if (changing.GetCount() > kMaxChangingCells) {
      ShowError(LoadAddinString(kIdsTooManyCells));
      return;
    }
    Excel::CExcelWorksheet sheet = cells->sheet;
    scenarios = sheet.GetScenarios();
    // A scenario of that name is never replaced.
    Excel::CExcelScenario existing;
    if (scenarios.TryGetItem(name.GetString(), existing)) {
      ShowError(LoadAddinString(kIdsNameNotUnique));
      return;
    }
    scenarios.Add(name.GetString(), changing);
  } catch (Excel::CComException& failure) {
    // A name in use is the common failure; any other shows the spreadsheet's own text.
    Excel::CExcelScenario existing;
    bool exists = false;
    // This second lookup can fail too; swallowing that keeps the first failure as the one
    // reported.
    try {
      exists = scenarios.GetIDispatch() && scenarios.TryGetItem(name.GetString(), existing);
    } catch (...) {
    }
    ShowError(exists ? LoadAddinString(kIdsNameNotUnique) : CString(failure.GetErrorMessage()));
    return;
  }
  CSolverDialog::OnOK();
}

void CDlgScenario::OnHelp() { ::WinHelpW(m_hWnd, kHelpFile, HELP_CONTEXT, kHelpTopic); }
