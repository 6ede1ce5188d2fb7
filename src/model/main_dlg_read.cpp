// CMainDlg::ReadModelNames: the model of one worksheet from its hidden names into memory. Everything
// is read into a new model first and taken over at the end, so a missing required name leaves the
// in-memory model as it was.
#include <cwchar>

#include "hostbridge/scope_guards.h"
#include "model/main_dlg.h"
#include "model/model_queries.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"

namespace {

// The sheet's names as the reader takes them: RefersToLocal, with or without its "=".
class NameSource {
 public:
  explicit NameSource(Excel::CExcelWorksheet& sheet) : m_names(sheet.GetNames()) {}
  // The whole refers-to text; throws when the name is missing.
  CString RefersTo(const std::wstring& name) { return m_names.GetItem(name.c_str()).GetRefersToLocal(); }
  // Without its equals sign.
  CString Definition(const std::wstring& name) {
    const CString text = RefersTo(name);
    return text.IsEmpty() ? text : text.Mid(1);
  }
  bool TryRefersTo(const std::wstring& name, CString& text) {
    try {
      Excel::CExcelName item;
      if (!m_names.TryGetItem(name.c_str(), item)) return false;
      text = item.GetRefersToLocal();
      return true;
    } catch (...) {
      return false;
    }
  }
  long Integer(const std::wstring& name) { return std::wcstol(Definition(name).GetString(), nullptr, 10); }

 private:
  Excel::CExcelNameCollection m_names;
};

// A comment stored as a text constant: without its quotes, doubled quotes undoubled. A definition
// that is no quoted text is taken as it stands. The one blank the writer stores for an empty
// comment reads as empty again.
CString CommentOf(const CString& definition) {
  if (definition.IsEmpty() || definition[0] != L'"') return definition;
  if (definition.GetLength() < 2) return CString();
  CString inner = definition.Mid(1, definition.GetLength() - 2);
  inner.Replace(L"\"\"", L"\"");
  return inner == L" " ? CString() : inner;
}

// The model as read, taken over by the dialog only when the whole read succeeded.
struct ReadModel {
  CString objective;
  CString objectiveFormulaCell;
  int formulaMode = 0;
  int goal = 0;
  CString valueOf;
  CVarConInfoArray variables;
  CVarConInfoArray constraints;
};

}  // namespace

void CMainDlg::ReadModelNames(const Excel::CExcelWorksheet& worksheetGiven) {
  Excel::CExcelWorksheet sheet(worksheetGiven);
  Excel::CExcelApplication app(sheet.GetApplication(), TRUE);
  app.SetUseNames(GetDnsOption(sheet) ? 1 : 0);
  Excel::CExcelDisableScreenUpdating screen(&app);
  // What the user typed stays in the members the names do not set.
  if (HasWindow()) UpdateData(TRUE);

  NameSource names(sheet);
  const auto display = [&](const CString& reference) { return app.FormatReference(reference, sheet); };
  ReadModel m;

  CString text;
  if (names.TryRefersTo(ModelFormat::Name(kOptOpt), text)) m.objective = display(text);
  if (names.TryRefersTo(ModelFormat::kObjectiveFormulaCellName, text)) m.objectiveFormulaCell = display(text);
  m.formulaMode = GetNameNumber(ModelFormat::kFormulaStyleName, sheet, 0) != 0 ? 1 : 0;
  // Required, unless the model is kept as model formulas, whose objective formula gives the goal.
  if (!m.formulaMode || names.TryRefersTo(ModelFormat::Name(kOptTyp), text))
    m.goal = static_cast<int>(names.Integer(ModelFormat::Name(kOptTyp)));
  else
    m.goal = ModelFormat::kMaximise;
  // The writer always stores a target value, 0 when there is none: a model without one reads 0.
  m.valueOf = names.TryRefersTo(ModelFormat::Name(kOptVal), text) ? text.Mid(1) : CString(L"0");

  // Variable blocks, up to the first gap; an error keeps the blocks read before it.
  try {
    for (int i = 0;; ++i) {
      if (!names.TryRefersTo(ModelFormat::VariableBlockName(i), text)) break;
      Excel::CExcelRange cells = sheet.GetRange(text.Mid(1).GetString());  // throws when no range
      auto entry = std::make_unique<VarConInfo>();
      entry->reference = display(cells.GetExternalAddressLocal());
      if (names.TryRefersTo(ModelFormat::BlockCommentName(i), text)) entry->comment = CommentOf(text.Mid(1));
      if (names.TryRefersTo(ModelFormat::BlockReportName(i), text))
        entry->report = std::wcstol(text.GetString() + 1, nullptr, 10) == 1;
      if (names.TryRefersTo(ModelFormat::BlockFormulaCellName(i), text))
        entry->formulaCell = display(text);
      entry->previousFormulaCell = entry->formulaCell;
      entry->changed = false;
      m.variables.Add(std::move(entry));
    }
  } catch (...) {
  }

  // Constraints: solver_num, and for each its left side, relation and (for 1 to 3) right side are
  // required; model formulas may stand for all of them.
  const long count = m.formulaMode && !names.TryRefersTo(ModelFormat::Name(kOptNum), text)
                         ? 0
                         : names.Integer(ModelFormat::Name(kOptNum));
  for (long k = 1; k <= count; ++k) {
    const int n = static_cast<int>(k);
    auto entry = std::make_unique<VarConInfo>();
    entry->reference = display(names.RefersTo(ModelFormat::LeftSideName(n)));
    entry->relation = static_cast<int32_t>(names.Integer(ModelFormat::RelationName(n)));
    if (names.TryRefersTo(ModelFormat::ConstraintFormulaCellName(n), text)) entry->formulaCell = display(text);
    entry->previousFormulaCell = entry->formulaCell;
    if (entry->relation >= ModelFormat::kLessEqual && entry->relation <= ModelFormat::kGreaterEqual) {
      entry->rhs = names.Definition(ModelFormat::RightSideName(n));
      try {
        Excel::CExcelRange cells = sheet.GetRange(entry->rhs.GetString());
        entry->rhs = display(cells.GetExternalAddressLocal());
      } catch (...) {
        // A number or a formula: kept as read.
      }
    }
    if (names.TryRefersTo(ModelFormat::ConstraintCommentName(n), text)) entry->comment = CommentOf(text.Mid(1));
    if (names.TryRefersTo(ModelFormat::ConstraintReportName(n), text))
      entry->report = std::wcstol(text.GetString() + 1, nullptr, 10) == 1;
    entry->changed = false;
    m.constraints.Add(std::move(entry));
  }

  // Everything required was there: the read model becomes the dialog's.
  worksheet = sheet;
  m_namesSheet = Excel::CExcelWorksheet();  // a read model is written whole once, in the writer's form
  objective.reference = m.objective;
  objective.formulaCell = m.objectiveFormulaCell;
  objective.previousFormulaCell = m.objectiveFormulaCell;
  formulaMode = m.formulaMode;
  goalMax = m.goal == ModelFormat::kMaximise;
  goalMin = m.goal == ModelFormat::kMinimise;
  goalValueOf = m.goal == ModelFormat::kValueOf;
  valueOf = m.valueOf;
  variables = std::move(m.variables);
  constraints = std::move(m.constraints);

  // Engine: the model's engine reloads its options; the list box selects it.
  const std::vector<CEngineInfo*> engines = GetModelAddin().GetEngineList();
  if (!engines.empty()) {
    CEngineInfo* engine = engines[static_cast<size_t>(ModelEngineNumber(sheet, static_cast<int>(engines.size())) - 1)];
    GetModelAddin().ReloadDialogOptions(*engine);
    if (HasWindow()) SelectEngineItem(FindEngineComboIndex(engine));
  }

  ScanModelFormulas(app, sheet);

  if (HasWindow()) valueEdit.EnableWindow(goalValueOf);
  byChanging = variables.IsEmpty() ? CString() : variables[0]->reference;
  if (HasWindow()) {
    FillEntryLists();
    UpdateData(FALSE);
    valueEdit.EnableWindow(goalValueOf);
  }
}
