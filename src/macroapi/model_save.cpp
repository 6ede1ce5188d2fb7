// SolvSave (see model_save.h). Every cell text is built before the first cell is written, from the
// English forms of the model's texts (a name's RefersTo, a range's external address), so that the
// cells read the same in every locale. The cells are then written in order; when the spreadsheet
// refuses any of them, the cells written so far are put back as they were.
#include "macroapi/model_save.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostbridge/com_exception.h"
#include "hostbridge/excel_args.h"
#include "hostbridge/excel_misc.h"
#include "hostbridge/excel_names.h"
#include "macroapi/formula_notation.h"
#include "macroapi/macro_args.h"
#include "macroapi/result_messages.h"
#include "macroapi/saved_option_lists.h"
#include "model/main_dlg.h"
#include "model/model_addin.h"
#include "model/model_cells.h"
#include "model/number_text.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"
#include "modelformat/names_updater.h"
#include "solve/engine_list.h"

namespace Ambrel::Macro {
namespace {

enum Arg { kSaveArea, kFormat, kModelName, kArgCount };

// One cell of the save: its formula, whether it is an array formula, and its comment.
struct CellText {
  CString formula;
  bool array = false;
  bool clearComments = false;
  CString comment;  // attached after clearing, when not empty
};

// A cell as it was before the save wrote it.
struct CellBefore {
  Excel::CExcelRange cell;
  CString formula;
  bool hadComment = false;
  CString comment;
};

CString Quoted(const CString& text) { return ModelFormat::Quoted(std::wstring(text.GetString())).c_str(); }

// A stored comment ="text" without its quotes (doubled quotes undoubled), then without white space
// at both ends.
CString CommentOfDefinition(const CString& refersTo) {
  CString text = refersTo.Mid(1);
  if (text.GetLength() >= 2 && text[0] == L'"' && text[text.GetLength() - 1] == L'"') {
    text = text.Mid(1, text.GetLength() - 2);
    text.Replace(L"\"\"", L"\"");
  }
  text.Trim(L'"');
  text.Trim();
  return text;
}

CString CleanComment(CString text) {
  text.Trim(L'"');
  text.Trim();
  return text;
}

class SaveBuilder {
 public:
  SaveBuilder(Excel::CExcelWorksheet& sheet, CMainDlg& model, bool functionForm, const CString& modelName)
      : m_sheet(sheet), m_names(sheet.GetNames()), m_model(model), m_function(functionForm), m_modelName(modelName) {}

  std::vector<CellText> Build(CEngineInfo& engine, int32_t engineNumber) {
    Objective();
    const int blocks = m_model.variables.GetSize();
    for (int b = 0; b < (blocks > 0 ? blocks : 1); ++b) Block(b);
    for (int k = 0; k < m_model.constraints.GetSize(); ++k) Constraint(*m_model.constraints[k]);
    Engine(engine, engineNumber);
    Model();
    return std::move(m_cells);
  }

 private:
  // The name's English definition; nothing when the sheet lacks it.
  std::optional<CString> RefersTo(const std::wstring& name) {
    Excel::CExcelName item;
    if (!m_names.TryGetItem(name.c_str(), item)) return std::nullopt;
    return item.GetRefersTo();
  }
  CString Required(const std::wstring& name) {
    std::optional<CString> text = RefersTo(name);
    if (!text) throw Excel::CComException(E_INVALIDARG);
    return *text;
  }
  // A reference of the in-memory model (the user's notation) in the English notation.
  CString English(const CString& local) { return EnglishFormula(m_sheet, L"=" + local).Mid(1); }
  bool SeveralAreas(const CString& english) {
    return Excel::g_excelApp.GetRange(english.GetString()).GetAreas().GetCount() > 1;
  }
  CString Argument(const CString& english) { return SeveralAreas(english) ? L"(" + english + L")" : english; }
  CString NameArgument() const { return Quoted(m_modelName); }
  void Add(const CString& formula, bool array = false, bool clear = false, const CString& comment = CString()) {
    m_cells.push_back({formula, array, clear, comment});
  }

  // A model without an objective cell has no objective cell of the save: the first block takes
  // cell 1. A missing target value is 0, as the model's reader takes it.
  void Objective() {
    const std::optional<CString> opt = RefersTo(ModelFormat::Name(kOptOpt));
    const std::optional<CString> typ = RefersTo(ModelFormat::Name(kOptTyp));
    const std::optional<CString> val = RefersTo(ModelFormat::Name(kOptVal));
    if (!opt || !typ) return;
    const CString reference = opt->Mid(1);
    const CString goal = typ->Mid(1);
    const CString target = val ? val->Mid(1) : CString(L"0");
    if (!m_function) {
      if (goal == L"1") Add(L"=MAX(" + reference + L")");
      else if (goal == L"2") Add(L"=MIN(" + reference + L")");
      else Add(L"=" + reference + L"=" + target);
      return;
    }
    const CString word = goal == L"1" ? L"Max" : goal == L"2" ? L"Min" : L"ValueOf";
    const CString value = goal == L"1" || goal == L"2" ? CString(L"0") : target;
    Add(L"=ZYMObj(" + reference + L", \"" + word + L"\"," + value + L", \"\", " + NameArgument() + L")");
  }

  void Block(int b) {
    const CString reference = Required(ModelFormat::VariableBlockName(b)).Mid(1);
    // A block without its comment name has an empty comment.
    const std::optional<CString> stored = RefersTo(ModelFormat::BlockCommentName(b));
    const CString comment = stored ? CommentOfDefinition(*stored) : CString();
    if (!m_function) {
      Add(L"=COUNT(" + reference + L")", false, true, comment);
      return;
    }
    Add(L"=ZymVar(" + Argument(reference) + L", " + Quoted(comment) + L", " + NameArgument() + L")", false, b > 0);
  }

  // An external address of a cell or range, as a formula on any sheet reads it.
  static CString Address(Excel::CExcelRange range) { return range.GetExternalAddress(); }

  void Constraint(const VarConInfo& c) {
    const CString left = English(c.reference);
    const CString comment = CleanComment(c.comment);
    const int32_t code = c.relation;
    CString right;
    if (code >= ModelFormat::kLessEqual && code <= ModelFormat::kGreaterEqual) {
      CString rhs = c.rhs;
      if (!rhs.IsEmpty() && rhs[0] == L'=') rhs = rhs.Mid(1);
      right = English(rhs);
    }
    if (m_function) {
      const CString rightArgument = right.IsEmpty() ? right : (IsReference(right) ? Argument(right) : right);
      Add(L"=ZymCon(" + Argument(left) + L", " + Quoted(ModelFormat::RelationWord(code)) + L", " + rightArgument +
          L", " + Quoted(comment) + L", " + NameArgument() + L")");
      return;
    }
    Excel::CExcelRange cells = Excel::g_excelApp.GetRange(left.GetString());
    const LONG count = cells.GetCount();
    CString test;
    switch (code) {
      case ModelFormat::kLessEqual: test = left + L"<=" + right; break;
      case ModelFormat::kEqual: test = left + L"=" + right; break;
      case ModelFormat::kGreaterEqual: test = left + L">=" + right; break;
      case ModelFormat::kInteger: test = left + L"=INT(" + left + L")"; break;
      case ModelFormat::kBinary: test = L"(" + left + L"=0)+(" + left + L"=1)=1"; break;
      case ModelFormat::kAllDifferent: test = left + L"=COUNT(" + left + L")"; break;
      case ModelFormat::kCone:
      case ModelFormat::kRotatedCone: {
        const int rest = code == ModelFormat::kCone ? 2 : 3;
        if (count < rest) throw Excel::CComException(E_INVALIDARG);
        Excel::CExcelWorksheet cellsSheet(cells.GetWorksheet(), TRUE);
        Excel::CExcelRange tail =
            cellsSheet.GetRangeFromCells(cells.GetItem(rest), cells.GetItem(static_cast<int>(count)));
        test = Address(cells.GetItem(1));
        if (code == ModelFormat::kRotatedCone) test += L"*" + Address(cells.GetItem(2));
        test += L">=SQRT(SUMSQ(" + Address(tail) + L"))";
        break;
      }
      default: throw Excel::CComException(E_INVALIDARG);
    }
    Add(L"=" + test, count > 1, true, comment);
  }

  bool IsReference(const CString& english) {
    try {
      Excel::g_excelApp.GetRange(english.GetString());
      return true;
    } catch (...) {
      return false;
    }
  }

  void Engine(CEngineInfo& engine, int32_t engineNumber) {
    if (m_function) {
      Add(L"=ZymEngine(" + Quoted(engine.m_engineName.c_str()) + L", " + NameArgument() + L")");
      std::vector<CEngineParam> changed;
      engine.GetChangedParams(changed);
      for (const CEngineParam& p : changed)
        Add(L"=ZymOption(" + Quoted(p.m_name.c_str()) + L", " + FormulaNumber(p.m_value).c_str() + L", " +
            NameArgument() + L")");
      return;
    }
    if (engineNumber > GetModelAddin().GetBuiltInEngineCount()) {
      Add(EngineMacroText(engine));
      return;
    }
    Add(EngineOptionsText(engine, m_sheet));
  }

  // An add-in engine's own text; a failing macro is reported and gives an empty cell text.
  static CString EngineMacroText(CEngineInfo& engine) {
    try {
      EnsureEngineWorkbookOpen(engine);
      VARIANT answer = Excel::g_excelApp.Run1(Excel::CArg::Text(EngineMacro(engine, L"SaveOptionsString").GetString()).Get(),
                                              Excel::CArg::Text(engine.m_engineName.c_str()).Get());
      const std::optional<CString> text = TextForm(answer);
      VariantClear(&answer);
      return text.value_or(CString());
    } catch (Excel::CComException& failure) {
      MessageBoxW(nullptr, failure.GetErrorMessage(), ModelCaption().GetString(), MB_OK | MB_ICONERROR);
      return CString();
    }
  }

  void Model() {
    if (!m_function) {
      Add(ModelOptionsText(m_sheet));
      return;
    }
    std::vector<CEngineParam> changed;
    if (m_model.modelDialog) m_model.modelDialog->CollectChangedParams(changed);
    for (const CEngineParam& p : changed)
      Add(L"=ZymModel(" + Quoted(p.m_name.c_str()) + L", " + FormulaNumber(p.m_value).c_str() + L", " +
          NameArgument() + L")");
  }

  Excel::CExcelWorksheet& m_sheet;
  Excel::CExcelNameCollection m_names;
  CMainDlg& m_model;
  bool m_function;
  CString m_modelName;
  std::vector<CellText> m_cells;
};

CellBefore Remember(Excel::CExcelRange& cell) {
  CellBefore before{cell, cell.GetFormula(), false, CString()};
  Excel::CExcelComment comment = cell.GetComment();
  if (comment.GetIDispatch()) {
    before.hadComment = true;
    before.comment = comment.GetText();
  }
  return before;
}

void ClearComments(Excel::CExcelWorksheet& sheet, Excel::CExcelRange& cell) {
  CExcelNamesUpdater updater(sheet, 0);
  updater.QueueClearComments(cell);
  if (!updater.FlushNames()) throw Excel::CComException(E_FAIL);
}

void Write(Excel::CExcelWorksheet& sheet, Excel::CExcelRange& cell, const CellText& text) {
  if (text.array) {
    VARIANT formula;
    VariantInit(&formula);
    formula.vt = VT_BSTR;
    formula.bstrVal = SysAllocString(text.formula.GetString());
    try {
      cell.PutFormulaArray(formula);
    } catch (...) {
      VariantClear(&formula);
      throw;
    }
    VariantClear(&formula);
  } else {
    cell.PutFormulaW(text.formula.GetString());
  }
  if (text.clearComments) ClearComments(sheet, cell);
  if (!text.comment.IsEmpty()) cell.AddComment(text.comment.GetString());
}

// Puts the cells back, last written first; failures are ignored, each cell is tried.
void PutBack(Excel::CExcelWorksheet& sheet, std::vector<CellBefore>& cells) {
  for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
    try {
      it->cell.PutFormulaW(it->formula.GetString());
      ClearComments(sheet, it->cell);
      if (it->hadComment) it->cell.AddComment(it->comment.GetString());
    } catch (...) {
    }
  }
}

// The engine solver_eng numbers: a number above the list counts as the first; below 1 refused.
CEngineInfo* SelectedEngine(const Excel::CExcelWorksheet& sheet, int32_t& number) {
  const std::vector<CEngineInfo*> engines = GetModelAddin().GetEngineList();
  const double stored = GetNameNumberA("solver_eng", sheet, 1);
  number = stored > 2147483647.0 ? 2147483647 : static_cast<int32_t>(stored);
  if (number < 1 || engines.empty()) return nullptr;
  if (number > static_cast<int32_t>(engines.size())) number = 1;
  return engines[static_cast<size_t>(number - 1)];
}

}  // namespace

int32_t SavedModelCellCount(CMainDlg& model, bool functionForm) {
  const int32_t entries = model.variables.GetSize() + model.constraints.GetSize();
  if (!functionForm) return 3 + entries;
  int32_t changed = 0;
  Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
  int32_t number = 0;
  if (CEngineInfo* engine = SelectedEngine(sheet, number)) {
    std::vector<CEngineParam> params;
    engine->GetChangedParams(params);
    changed += static_cast<int32_t>(params.size());
  }
  if (model.modelDialog) {
    std::vector<CEngineParam> params;
    model.modelDialog->CollectChangedParams(params);
    changed += static_cast<int32_t>(params.size());
  }
  return 2 + entries + changed;
}

int32_t RunSolvSave(const VARIANT* arguments) {
  try {
    CArgCopies args(arguments, kArgCount);
    if (!IsPresent(args[kSaveArea])) return 1;
    std::optional<Excel::CExcelRange> area = ResolveReference(args[kSaveArea]);
    if (!area) return -1;
    bool functionForm = false;
    if (IsPresent(args[kFormat])) {
      const std::optional<int32_t> format = IntegerForm(args[kFormat]);
      if (!format) return -1;
      functionForm = *format != 1;
    }
    CString modelName;
    if (IsPresent(args[kModelName])) {
      const std::optional<CString> name = TextForm(args[kModelName]);
      if (!name) return -1;
      modelName = *name;
    }

    Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
    std::unique_ptr<CMainDlg> own;
    CMainDlg* model = GetModelAddin().GetOpenDialog();
    if (!model) {
      own = std::make_unique<CMainDlg>(nullptr);
      model = own.get();
      model->ReadModelNames(sheet);
      if (model->modelDialog) model->modelDialog->LoadFromNames();
    }
    int32_t engineNumber = 0;
    CEngineInfo* engine = SelectedEngine(sheet, engineNumber);
    if (!engine) return -1;

    SaveBuilder builder(sheet, *model, functionForm, modelName);
    const std::vector<CellText> cells = builder.Build(*engine, engineNumber);

    // Too few cells: the column from the area's first cell, reaching `needed` rows below it.
    const int32_t needed = SavedModelCellCount(*model, functionForm);
    Excel::CExcelRange target = *area;
    if (target.GetCount() < needed) {
      Excel::CExcelWorksheet areaSheet(target.GetWorksheet(), TRUE);
      Excel::CExcelRange first = target.GetItem(1);
      target = areaSheet.GetRangeFromCells(first, first.GetItemRC(needed + 1, 1));
    }

    // The save never writes over a cell of the model (its objective, variables or either side of
    // a constraint): the model would be lost in the cells meant to keep it.
    for (size_t k = 0; k < cells.size(); ++k) {
      Excel::CExcelRange cell = target.GetItem(static_cast<int>(k + 1));
      if (OverlapsModel(sheet, cell)) return -1;
    }

    std::vector<CellBefore> written;
    try {
      for (size_t k = 0; k < cells.size(); ++k) {
        Excel::CExcelRange cell = target.GetItem(static_cast<int>(k + 1));
        written.push_back(Remember(cell));
        Write(sheet, cell, cells[k]);
      }
    } catch (...) {
      PutBack(sheet, written);
      return -1;
    }
    return 0;
  } catch (...) {
    return -1;
  }
}

}  // namespace Ambrel::Macro
