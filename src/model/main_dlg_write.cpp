// CMainDlg::WriteModelNames: the in-memory model into the hidden names of its worksheet and, in the
// Zym style, its model formulas into their cells. The write is planned whole first (every
// reference resolved, every number read), so that nothing is changed when anything is refused;
// the names then go to the spreadsheet in one batch. Should the spreadsheet refuse a change, the
// names and cells touched are put back as they were (a second batch) and the user is told why.
#include <charconv>
#include <cwctype>
#include <optional>

#include "hostbridge/addin_module.h"
#include "hostbridge/scope_guards.h"
#include "hostbridge/text_helpers.h"
#include "model/main_dlg.h"
#include "model/number_text.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"
#include "modelformat/names_updater.h"
#include "solve/engine_list.h"

namespace {

constexpr UINT kEmptyRightSideString = 7001;
constexpr UINT kValueNotNumberString = 7002;

// A comment as its name stores it: a text constant, so that a comment beginning with "=" stays a
// text; an empty comment stays empty (the names updater stores it as one blank).
CString CommentValue(const CString& comment) {
  return comment.IsEmpty() ? comment : CString(ModelFormat::TextConstant(std::wstring(comment.GetString())).c_str());
}

// A refusal of the writer's own checks, with the text for the user.
struct Refusal {
  CString text;
};

// One change of a hidden name.
struct NameChange {
  enum Kind { kRange, kText, kInt, kDouble, kDelete };
  NameChange(Kind kind_, std::wstring name_) : kind(kind_), name(std::move(name_)) {}
  Kind kind;
  std::wstring name;
  Excel::CExcelRange range;
  CString text;
  int32_t number = 0;
  double value = 0;
};

// One change of a cell's formula ("" clears it).
struct CellChange {
  Excel::CExcelRange cell;
  CString formula;
};

class WritePlan {
 public:
  explicit WritePlan(Excel::CExcelWorksheet& sheet) : m_sheet(sheet), m_names(sheet.GetNames()) {}

  bool Exists(const std::wstring& name) {
    Excel::CExcelName item;
    return m_names.TryGetItem(name.c_str(), item);
  }
  void Range(const std::wstring& name, const Excel::CExcelRange& range) {
    NameChange c(NameChange::kRange, name);
    c.range = range;
    Add(std::move(c));
  }
  void Text(const std::wstring& name, const CString& text) {
    NameChange c(NameChange::kText, name);
    c.text = text;
    Add(std::move(c));
  }
  void Int(const std::wstring& name, int32_t number) {
    NameChange c(NameChange::kInt, name);
    c.number = number;
    Add(std::move(c));
  }
  void Double(const std::wstring& name, double value) {
    NameChange c(NameChange::kDouble, name);
    c.value = value;
    Add(std::move(c));
  }
  void DeleteIfPresent(const std::wstring& name) {
    if (Exists(name)) Add(NameChange(NameChange::kDelete, name));
  }
  void ClearCell(const CString& cellText) {
    if (!cellText.IsEmpty()) m_clears.push_back({Cell(cellText), CString()});
  }
  void WriteCell(const Excel::CExcelRange& cell, const std::wstring& formula) {
    m_writes.push_back({cell, CString(formula.c_str())});
  }
  // An entry's model formula in the Zym style: out of the cell written last, into the entry's cell,
  // which the name `cellName` then names; without a cell the name goes.
  void FormulaCell(const VarConInfo& entry, const std::wstring& cellName, const std::wstring& formula) {
    ClearCell(entry.previousFormulaCell);
    if (entry.formulaCell.IsEmpty()) {
      DeleteIfPresent(cellName);
      return;
    }
    Excel::CExcelRange cell = Cell(entry.formulaCell);
    WriteCell(cell, formula);
    Range(cellName, cell);
  }
  // A right-hand-side formula in the user's notation ("=B2*1,5" with "," decimals) in the notation
  // of the names' definitions ("=B2*1.5"), through a scratch name that the spreadsheet reads it
  // into; the spreadsheet's refusal (a formula it cannot read) throws with its text.
  CString DefinitionOf(const CString& localFormula) {
    static const wchar_t kScratch[] = L"solver_check";
    Excel::CExcelName scratch = m_names.AddText(kScratch, L" ", FALSE);
    CString english;
    try {
      try {
        scratch.PutRefersToLocal(localFormula.GetString());
      } catch (const Excel::CComException&) {
        // Not the user's notation: perhaps the formula's own, as a model formula gives it.
        try {
          scratch = m_names.AddText(kScratch, localFormula.GetString(), FALSE);
        } catch (const Excel::CComException&) {
        }
        if (scratch.GetRefersTo() == L"=\" \"") throw;
      }
      english = scratch.GetRefersTo();
    } catch (...) {
      scratch.Delete();
      throw;
    }
    scratch.Delete();
    return english;
  }
  // A reference as a model formula holds it: the model's text where the user's notation is the
  // formula's, else the spreadsheet's own reading of it (areas joined by "," however the user
  // joins them).
  // Whether the user's notation is the formulas' ("." decimals, "," between areas and arguments).
  bool FormulaNotation() {
    return Excel::g_excelApp.GetListSeparator() == L"," && NameDecimalSeparator() == L'.';
  }
  std::wstring FormulaReference(const CString& reference) {
    if (FormulaNotation()) return std::wstring(reference.View());
    const CString definition = DefinitionOf(L"=" + reference);
    return std::wstring(definition.Mid(1).View());
  }
  // As FormulaReference, in parentheses when it has several areas, so that it stays one argument.
  std::wstring FormulaArgument(const CString& reference) {
    const std::wstring text = FormulaReference(reference);
    return Cell(reference).GetAreas().GetCount() > 1 ? L"(" + text + L")" : text;
  }
  // The range a reference text of the model names on the model's sheet; throws when none.
  Excel::CExcelRange Cell(const CString& reference) { return m_sheet.GetRange(reference.GetString()); }
  bool IsReference(const CString& text) {
    if (text.IsEmpty()) return false;
    try {
      Cell(text);
      return true;
    } catch (...) {
      return false;
    }
  }

  // Carries the plan out; on a refusal puts back what was changed and throws the refusal.
  void Apply() {
    // Every cell touched, as it was.
    std::vector<CellChange> before;
    for (std::vector<CellChange>* list : {&m_clears, &m_writes})
      for (CellChange& change : *list) before.push_back({change.cell, change.cell.GetFormula()});
    std::vector<std::pair<std::wstring, std::optional<CString>>> names;
    for (const NameChange& change : m_changes) {
      Excel::CExcelName item;
      std::optional<CString> refersTo;
      if (m_names.TryGetItem(change.name.c_str(), item)) refersTo = item.GetRefersTo();
      names.emplace_back(change.name, refersTo);
    }
    try {
      // Formulas leave their old cells before any is written, so one that moves into a cell
      // another entry left is not cleared after it.
      for (CellChange& change : m_clears) change.cell.PutFormulaW(L"");
      for (CellChange& change : m_writes) change.cell.PutFormulaW(change.formula.GetString());
    } catch (...) {
      PutCellsBack(before);
      throw;
    }
    CExcelNamesUpdater updater(m_sheet, 0);
    for (const NameChange& change : m_changes) Queue(updater, change);
    bool applied = false;
    CString why;
    try {
      applied = updater.FlushNames();
      if (!applied) {
        const CUpdateFailure& first = updater.GetFailures().front();
        why = first.description;
        if (why.IsEmpty()) why = Excel::CComException(first.code).GetErrorMessage();
      }
    } catch (Excel::CComException& failure) {
      why = failure.GetErrorMessage();
    }
    if (applied) return;
    updater.DiscardQueue();
    CExcelNamesUpdater restore(m_sheet, 0);
    for (const auto& [name, refersTo] : names) {
      if (refersTo) restore.AddText(name.c_str(), refersTo->GetString());
      else if (Exists(name)) restore.QueueDeleteName(name.c_str());
    }
    try {
      restore.FlushNames();
    } catch (...) {
    }
    PutCellsBack(before);
    throw Refusal{why};
  }

 private:
  void Add(NameChange change) { m_changes.push_back(std::move(change)); }

  static void Queue(CExcelNamesUpdater& updater, const NameChange& change) {
    const wchar_t* name = change.name.c_str();
    switch (change.kind) {
      case NameChange::kRange: updater.AddRange(name, change.range); break;
      case NameChange::kText: updater.AddText(name, change.text.GetString()); break;
      case NameChange::kInt: updater.AddInt(name, change.number); break;
      case NameChange::kDouble: updater.AddDouble(name, change.value); break;
      case NameChange::kDelete: updater.QueueDeleteName(name); break;
    }
  }

  static void PutCellsBack(std::vector<CellChange>& before) {
    for (auto it = before.rbegin(); it != before.rend(); ++it) {
      try {
        it->cell.PutFormulaW(it->formula.GetString());
      } catch (...) {
      }
    }
  }

  Excel::CExcelWorksheet& m_sheet;
  Excel::CExcelNameCollection m_names;
  std::vector<NameChange> m_changes;
  std::vector<CellChange> m_clears;
  std::vector<CellChange> m_writes;
};

CString FormatString(UINT id, const wchar_t* argument) {
  CString text;
  text.Format(LoadAddinString(id).GetString(), argument);
  return text;
}

}  // namespace

bool CMainDlg::WriteModelNames() {
  // The controls' contents into the members first; a field the exchange refuses stops the write.
  if (HasWindow() && !UpdateData(TRUE)) return false;
  try {
    Excel::CExcelWorksheet sheet = worksheet.GetIDispatch() ? worksheet : Excel::g_excelApp.GetActiveSheet();
    Excel::CExcelApplication app(sheet.GetApplication(), TRUE);
    Excel::CExcelDisableScreenUpdating screen(&app);
    if (modelDialog) modelDialog->LoadFromNames();
    WritePlan plan(sheet);
    const bool zym = formulaMode != 0;
    const int goal = goalMax ? ModelFormat::kMaximise : goalMin ? ModelFormat::kMinimise : ModelFormat::kValueOf;

    // The target value: a number in the user's notation, or nothing (0).
    double target = 0;
    if (!CString(valueOf).Trim().IsEmpty() && !ReadLocalNumber(valueOf, target))
      throw Refusal{FormatString(kValueNotNumberString, valueOf.GetString())};

    // Objective.
    const std::wstring ofun = ModelFormat::kObjectiveFormulaCellName;
    if (objective.reference.IsEmpty()) {
      plan.DeleteIfPresent(ModelFormat::Name(kOptOpt));
      if (zym) plan.ClearCell(objective.previousFormulaCell);
      plan.DeleteIfPresent(ofun);
    } else {
      plan.Range(ModelFormat::Name(kOptOpt), plan.Cell(objective.reference));
      if (zym) {
        const std::wstring value = CString(valueOf).Trim().IsEmpty() ? std::wstring() : FormulaNumber(target);
        plan.FormulaCell(objective, ofun,
                         ModelFormat::ObjectiveFormula(plan.FormulaReference(objective.reference), goal, value));
      }
    }
    plan.Int(ModelFormat::Name(kOptTyp), goal);
    plan.Double(ModelFormat::Name(kOptVal), target);

    // The engine, when the list box has a selection (without a window, when a ZymEngine formula
    // named one); otherwise solver_eng and solver_lin stay.
    if (CEngineInfo* engine = HasWindow() ? GetComboEngine() : formulaEngine) {
      plan.Int(ModelFormat::Name(kOptEng), engine->m_index);
      plan.Int(ModelFormat::Name(kOptLin), ModelFormat::LinearFlagForEngine(engine->m_index));
    }
    plan.Double(ModelFormat::kVersionName, ModelFormat::kFormatVersion);

    // Variable blocks: the old ones go, the current ones are written.
    for (int i = 0; plan.Exists(ModelFormat::VariableBlockName(i)); ++i) {
      plan.DeleteIfPresent(ModelFormat::VariableBlockName(i));
      plan.DeleteIfPresent(ModelFormat::BlockFormulaCellName(i));
      plan.DeleteIfPresent(ModelFormat::BlockCommentName(i));
    }
    for (int i = 0; i < variables.GetSize(); ++i) {
      const VarConInfo& v = *variables[i];
      Excel::CExcelRange cells = plan.Cell(v.reference);
      plan.Range(ModelFormat::VariableBlockName(i), cells);
      plan.Text(ModelFormat::BlockCommentName(i), CommentValue(v.comment));
      plan.Int(ModelFormat::BlockReportName(i), v.report ? 1 : 0);
      if (zym)
        plan.FormulaCell(v, ModelFormat::BlockFormulaCellName(i),
                         ModelFormat::VariableFormula(plan.FormulaReference(v.reference), cells.GetAreas().GetCount() > 1,
                                                      std::wstring(v.comment.View())));
    }

    // Constraints.
    const int previousCount = static_cast<int>(GetNameNumber(ModelFormat::Name(kOptNum).c_str(), sheet, 0));
    for (int k = constraints.GetSize() + 1; k <= previousCount; ++k)
      plan.DeleteIfPresent(ModelFormat::ConstraintFormulaCellName(k));
    std::vector<CString> rightSides;
    // A constraint unchanged since this writer wrote its names, under the same number on the same
    // sheet, keeps them: adding one constraint writes its names, not every constraint's.
    const bool namesKept = !zym && m_namesSheet.GetIDispatch() && m_namesSheet.GetIDispatch() == sheet.GetIDispatch();
    for (int i = 0; i < constraints.GetSize(); ++i) {
      const VarConInfo& c = *constraints[i];
      const int k = i + 1;
      if (namesKept && !c.changed && c.number == k && k <= previousCount) {
        rightSides.push_back(c.rhs);
        continue;
      }
      plan.Range(ModelFormat::LeftSideName(k), plan.Cell(c.reference));
      CString rhs = c.rhs;
      CString formulaRhs;  // the right side as a model formula quotes it, when not as the model holds it
      const bool needsRightSide = c.relation >= ModelFormat::kLessEqual && c.relation <= ModelFormat::kGreaterEqual;
      const bool rhsIsReference = plan.IsReference(rhs);
      if (rhsIsReference) {
        plan.Range(ModelFormat::RightSideName(k), plan.Cell(rhs));
      } else {
        if (!rhs.IsEmpty() && rhs[0] == L'=') rhs = rhs.Mid(1);
        if (CString(rhs).Trim().IsEmpty()) {
          if (needsRightSide) {
            CString text;
            text.Format(LoadAddinString(kEmptyRightSideString).GetString(), k);
            throw Refusal{text};
          }
        } else {
          const CString definition = plan.DefinitionOf(L"=" + rhs);
          plan.Text(ModelFormat::RightSideName(k), definition);
          // A model formula quotes the right side in the formulas' notation, which its function reads.
          if (!plan.FormulaNotation()) formulaRhs = definition.Mid(1);
        }
      }
      rightSides.push_back(rhs);
      plan.Int(ModelFormat::RelationName(k), c.relation);
      plan.Text(ModelFormat::ConstraintCommentName(k), CommentValue(c.comment));
      plan.Int(ModelFormat::ConstraintReportName(k), c.report ? 1 : 0);
      if (zym)
        plan.FormulaCell(c, ModelFormat::ConstraintFormulaCellName(k),
                         ModelFormat::ConstraintFormula(plan.FormulaArgument(c.reference), c.relation,
                                                        rhsIsReference       ? plan.FormulaArgument(rhs)
                                                        : formulaRhs.IsEmpty() ? std::wstring(rhs.View())
                                                                               : std::wstring(formulaRhs.View()),
                                                        rhsIsReference,
                                                        std::wstring(c.comment.View())));
      else
        plan.DeleteIfPresent(ModelFormat::ConstraintFormulaCellName(k));
    }
    plan.Int(ModelFormat::Name(kOptNum), constraints.GetSize());

    plan.Apply();

    // Written: the model takes what the write made of it.
    if (zym) {
      if (!objective.reference.IsEmpty()) objective.previousFormulaCell = objective.formulaCell;
      for (int i = 0; i < variables.GetSize(); ++i) variables[i]->previousFormulaCell = variables[i]->formulaCell;
      for (int i = 0; i < constraints.GetSize(); ++i) constraints[i]->previousFormulaCell = constraints[i]->formulaCell;
    }
    for (int i = 0; i < constraints.GetSize(); ++i) {
      constraints[i]->rhs = rightSides[static_cast<size_t>(i)];
      constraints[i]->changed = false;
      constraints[i]->number = i + 1;
    }
    m_namesSheet = zym ? Excel::CExcelWorksheet() : sheet;
    if (modelDialog) modelDialog->ApplyOptions();
    // The model is written; pending engine options of the Zym style go to the engine.
    if (GetNameNumber(ModelFormat::kFormulaStyleName, sheet, 0) == 1) {
      try {
        ApplyEngineOptions();
      } catch (CException* e) {
        e->Delete();
      } catch (Excel::CComException& failure) {
        MessageBoxW(nullptr, failure.GetErrorMessage(), ModelCaption().GetString(), MB_OK | MB_ICONERROR);
      }
    }
    return true;
  } catch (Refusal& refusal) {
    MessageBoxW(nullptr, refusal.text.GetString(), ModelCaption().GetString(), MB_OK | MB_ICONERROR);
  } catch (Excel::CComException& failure) {
    MessageBoxW(nullptr, failure.GetErrorMessage(), ModelCaption().GetString(), MB_OK | MB_ICONERROR);
  }
  return false;
}
