// SolvLoad (see model_load.h): a read phase that changes nothing (the range reader or the formula
// search, every reference resolved and every option list decoded), then the apply phase: the reset
// (replace), the planned option setters, the model's entries and the engine.
#include "macroapi/model_load.h"

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostbridge/com_exception.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_args.h"
#include "hostbridge/excel_names.h"
#include "macroapi/engine_selection.h"
#include "macroapi/formula_notation.h"
#include "macroapi/macro_args.h"
#include "macroapi/model_options.h"
#include "macroapi/result_messages.h"
#include "macroapi/saved_option_lists.h"
#include "macroapi/saved_range_reader.h"
#include "model/formula_parser.h"
#include "model/main_dlg.h"
#include "model/model_addin.h"
#include "model/model_queries.h"
#include "model/number_text.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"
#include "modelformat/names_updater.h"
#include "solve/engine_list.h"

namespace Ambrel::Macro {
namespace {

enum Arg { kLoadArea, kMerge, kFormat, kModelName, kArgCount };

// Keeps the add-in from recording macro texts while a load applies what it read.
class RecordingSuppressed {
 public:
  RecordingSuppressed() : m_before(GetModelAddin().GetSuppressRecording()) { GetModelAddin().SetSuppressRecording(true); }
  ~RecordingSuppressed() { GetModelAddin().SetSuppressRecording(m_before); }
  RecordingSuppressed(const RecordingSuppressed&) = delete;
  RecordingSuppressed& operator=(const RecordingSuppressed&) = delete;

 private:
  bool m_before;
};

// The in-memory model of the load: the open Solver Parameters dialog, or a hidden one of its own.
class LoadModel {
 public:
  LoadModel() {
    m_model = GetModelAddin().GetOpenDialog();
    if (!m_model) {
      m_own = std::make_unique<CMainDlg>(nullptr);
      m_model = m_own.get();
    }
  }
  CMainDlg& operator*() { return *m_model; }
  CMainDlg* operator->() { return m_model; }

 private:
  std::unique_ptr<CMainDlg> m_own;
  CMainDlg* m_model = nullptr;
};

std::vector<std::wstring> EngineNames() {
  std::vector<std::wstring> names;
  for (CEngineInfo* engine : GetModelAddin().GetEngineList()) names.push_back(engine->m_engineName);
  return names;
}

int EngineCount() { return static_cast<int>(GetModelAddin().GetEngineList().size()); }

// The engine the sheet's model uses, 0-based.
int CurrentEngine(const Excel::CExcelWorksheet& sheet) {
  CMainDlg* open = GetModelAddin().GetOpenDialog();
  if (open && open->HasWindow()) return open->GetEngineSelection();
  const double number = GetNameNumber(L"solver_eng", sheet, 1);
  return static_cast<int>(number) - 1;
}

// Engine `position` (0-based) becomes the model's engine: in the open dialog's list box, or by
// SolvOK with its Engine argument.
void SelectEnginePosition(int position) {
  CMainDlg* open = GetModelAddin().GetOpenDialog();
  const std::vector<CEngineInfo*> engines = GetModelAddin().GetEngineList();
  if (open && open->HasWindow()) {
    const int index = position >= 0 && position < static_cast<int>(engines.size())
                          ? open->FindEngineComboIndex(engines[static_cast<size_t>(position)])
                          : 0;
    open->SelectEngineItem(index < 0 ? 0 : index);
    return;
  }
  SelectEngine(position + 1);
}

void RunPlan(std::vector<PlannedOption>& plan) {
  const std::vector<CEngineInfo*> engines = GetModelAddin().GetEngineList();
  for (PlannedOption& step : plan) {
    switch (step.kind) {
      case PlannedOption::kSetter: RunPlannedSetter(step); break;
      case PlannedOption::kSelectEngine: SelectEnginePosition(step.engine); break;
      case PlannedOption::kEngineMacro:
        try {
          CEngineInfo& engine = *engines.at(static_cast<size_t>(step.engine));
          EnsureEngineWorkbookOpen(engine);
          VARIANT ignored =
              Excel::g_excelApp.Run1(Excel::CArg::Text(EngineMacro(engine, L"LoadOptionsString").GetString()).Get(),
                                     Excel::CArg::Text(step.text.GetString()).Get());
          VariantClear(&ignored);
        } catch (...) {
          // The engine's own macro failing changes nothing of the load.
        }
        break;
    }
  }
}

// ----- the classic form -----

// A read entry's texts in the user's notation, as the in-memory model holds them.
// Throws when the model writer would refuse the entry: cells that name no range, a relation 1 to
// 3 without a right-hand side.
std::unique_ptr<VarConInfo> LocalEntry(Excel::CExcelWorksheet& sheet, const SavedEntry& read) {
  auto entry = std::make_unique<VarConInfo>();
  entry->reference = LocalFormula(sheet, L"=" + read.reference).Mid(1);
  sheet.GetRange(entry->reference.GetString());
  if (read.relation >= ModelFormat::kLessEqual && read.relation <= ModelFormat::kGreaterEqual &&
      CString(read.rhs).Trim().IsEmpty())
    throw Excel::CComException(E_INVALIDARG);
  if (!read.rhs.IsEmpty()) entry->rhs = LocalFormula(sheet, L"=" + read.rhs).Mid(1);
  entry->relation = read.relation;
  entry->comment = read.comment;
  return entry;
}

struct LocalModel {
  CString objective, target;
  std::vector<std::unique_ptr<VarConInfo>> blocks, constraints;
};

int32_t LoadClassic(Excel::CExcelRange& area, bool merge) {
  Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
  OptionListState state;
  state.engineNames = EngineNames();
  state.builtInEngines = GetModelAddin().GetBuiltInEngineCount();
  state.currentEngine = merge ? CurrentEngine(sheet) : 0;
  SavedModelRead read;
  LocalModel local;
  try {
    ReadSavedModelRange(area, state, read);
    // Every classic save starts with its objective cell (or its first block): an area without one
    // holds no saved model (empty cells, texts, a model saved in the function form).
    if (!read.objectiveRead) return 1;
    if (read.objectiveRead && !read.objective.IsEmpty()) {
      local.objective = LocalFormula(sheet, L"=" + read.objective).Mid(1);
      sheet.GetRange(local.objective.GetString());
    }
    if (read.goal == ModelFormat::kValueOf) {
      // The target must be a number, as the model writer takes it.
      local.target = LocalFormula(sheet, L"=" + read.target).Mid(1);
      double target = 0;
      if (!ReadLocalNumber(local.target, target)) return 1;
    }
    for (const SavedEntry& b : read.blocks) local.blocks.push_back(LocalEntry(sheet, b));
    for (const SavedEntry& c : read.constraints) local.constraints.push_back(LocalEntry(sheet, c));
  } catch (...) {
    return 1;
  }

  // The load records its own call only: the reset and the option dialogs it runs record nothing.
  RecordingSuppressed quiet;
  if (!merge && RunSolvReset() != 0) return 1;
  RunPlan(read.options);

  LoadModel model;
  if (!model->HasWindow()) {
    try {
      model->ReadModelNames(sheet);
    } catch (...) {
      // A sheet without a model: the loaded one is merged into an empty model.
    }
  }
  if (read.objectiveRead) {
    model->objective.reference = local.objective;
    model->goalMax = read.goal == ModelFormat::kMaximise;
    model->goalMin = read.goal == ModelFormat::kMinimise;
    model->goalValueOf = read.goal == ModelFormat::kValueOf;
    model->valueOf = read.goal == ModelFormat::kValueOf ? local.target : CString(L"0");
  }
  for (auto& b : local.blocks) model->variables.Add(std::move(b));
  for (auto& c : local.constraints) model->constraints.Add(std::move(c));
  if (model->HasWindow()) model->UpdateData(FALSE);
  const int engine = static_cast<int>(GetNameNumber(L"solver_eng", sheet, 1));
  if (!model->WriteModelNames()) return 1;
  if (model->HasWindow()) model->ReadModelNames(model->worksheet);
  else SelectEngine(engine);
  return 0;
}

// ----- the function form -----

CString Wanted(const CString& name) {
  CString text(name);
  text.Trim();
  text.MakeUpper();
  return text;
}

struct FormulaModel {
  std::optional<CString> objective;
  int goal = 1;
  double target = 0;
  struct Block {
    CString reference, comment;
  };
  struct Con {
    CString left, right, comment;
    int relation = 0;
  };
  std::vector<Block> blocks;
  std::vector<Con> constraints;
  std::optional<int> engine;  // 1-based, from the last ZymEngine
  std::list<CMainDlg::CEngineOption> options, modelOptions;
};

// Every model formula of the model name on every worksheet, the last worksheet first.
FormulaModel FindModelFormulas(const CString& modelName) {
  FormulaModel found;
  const CString wanted = Wanted(modelName);
  Excel::CExcelWorksheetCollection sheets = Excel::g_excelApp.GetActiveWorkbook().GetWorksheets();
  for (LONG s = sheets.GetCount(); s >= 1; --s) {
    Excel::CExcelWorksheet sheet = sheets.GetItemByIndex(static_cast<int>(s));
    Excel::CExcelRange cells = sheet.GetRows();  // every cell of the sheet
    // Formulas, any part of them: a model formula may sit inside a longer one.
    Excel::CExcelRange first = cells.Find(L"Zym*", cells.GetItem(1), Excel::xlFormulas, Excel::xlPart);
    if (!first.GetIDispatch()) continue;
    const CString firstAddress = first.GetExternalAddress();
    Excel::CExcelRange cell = first;
    do {
      if (cell.GetHasFormula()) {
        CFormulaParser parser;
        const CString formula = cell.GetFormula();
        if (parser.Parse(formula.GetString(), true)) {
          CString name = parser.GetNameArg();
          if (name.IsEmpty()) name = sheet.GetName();
          if (Wanted(name) == wanted) {
            CString a, b, c, d;
            int code = 0;
            double value = 0;
            switch (parser.GetFunctionKind()) {
              case CFormulaParser::kObjective:
                if (parser.GetObjective(a, code, b, c, d)) {
                  found.objective = a;
                  found.goal = code;
                  found.target = code == 3 ? std::wcstod(b.GetString(), nullptr) : 0;
                }
                break;
              case CFormulaParser::kConstraint:
                if (parser.GetConstraint(a, code, b, c, d)) found.constraints.push_back({a, b, c, code});
                break;
              case CFormulaParser::kVariable:
                if (parser.GetVariable(a, b, c)) found.blocks.push_back({a, b});
                break;
              case CFormulaParser::kEngine:
                // An engine the list does not hold gives engine number 0, which refuses the load.
                if (!parser.GetEngine(a, b)) a = CFormulaParser::Unquoted(parser.GetArg(0));
                found.engine = GetModelAddin().FindEngine(std::wstring(a.Trim().GetString())) + 1;
                break;
              case CFormulaParser::kOption:
                if (parser.GetOption(a, value, b)) found.options.push_back({a, value});
                break;
              case CFormulaParser::kModelOption:
                if (parser.GetModelOption(a, value, b)) found.modelOptions.push_back({a, value});
                break;
              default: break;
            }
          }
        }
      }
      cell = cells.FindNext(cell);
    } while (cell.GetIDispatch() && cell.GetExternalAddress() != firstAddress);
  }
  return found;
}

bool ResolvesAsRange(const CString& text) {
  if (text.IsEmpty()) return false;
  try {
    Excel::g_excelApp.GetRange(text.GetString());
    return true;
  } catch (...) {
    return false;
  }
}

int CountBlocks(Excel::CExcelWorksheet& sheet) {
  Excel::CExcelNameCollection names = sheet.GetNames();
  int b = 0;
  for (Excel::CExcelName item; names.TryGetItem(ModelFormat::VariableBlockName(b).c_str(), item); ++b) {
  }
  return b;
}

int32_t LoadFunctionForm(const CString& modelName, bool merge) {
  Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
  CExcelNamesUpdater updater(sheet, 0);
  int engine = 1;
  int constraintCount = 0, blockCount = 0;
  FormulaModel found;
  try {
    if (merge) {
      blockCount = CountBlocks(sheet);
      engine = static_cast<int>(GetNameNumber(L"solver_eng", sheet, 1));
      constraintCount = static_cast<int>(GetNameNumber(L"solver_num", sheet, 0));
    }
    found = FindModelFormulas(modelName);
    // No formula of that model name: nothing to load, and the model stays as it is.
    if (!found.objective && found.blocks.empty() && found.constraints.empty() && !found.engine &&
        found.options.empty() && found.modelOptions.empty())
      return 1;
    if (found.engine) engine = *found.engine;
    if (engine < 1) return 1;
    if (engine > EngineCount()) engine = 1;

    // Every name queued before anything changes: a reference that names no cells fails here.
    if (found.objective) {
      updater.AddRange(ModelFormat::Name(kOptOpt).c_str(), Excel::g_excelApp.GetRange(found.objective->GetString()));
      updater.AddInt(ModelFormat::Name(kOptTyp).c_str(), found.goal);
      updater.AddDouble(ModelFormat::Name(kOptVal).c_str(), found.target);
    }
    for (const FormulaModel::Con& c : found.constraints) {
      const int k = ++constraintCount;
      updater.AddRange(ModelFormat::LeftSideName(k).c_str(), Excel::g_excelApp.GetRange(c.left.GetString()));
      if (ResolvesAsRange(c.right)) {
        updater.AddRange(ModelFormat::RightSideName(k).c_str(), Excel::g_excelApp.GetRange(c.right.GetString()));
      } else if (!c.right.IsEmpty()) {
        CString rhs = c.right;
        if (rhs[0] == L'=') rhs = rhs.Mid(1);
        updater.AddText(ModelFormat::RightSideName(k).c_str(), (L"=" + rhs).GetString());
      }
      updater.AddInt(ModelFormat::RelationName(k).c_str(), c.relation);
      updater.AddText(ModelFormat::ConstraintCommentName(k).c_str(), TextConstant(c.comment).GetString());
      updater.AddInt(ModelFormat::ConstraintReportName(k).c_str(), 1);
    }
    for (const FormulaModel::Block& b : found.blocks) {
      const int n = blockCount++;
      updater.AddRange(ModelFormat::VariableBlockName(n).c_str(), Excel::g_excelApp.GetRange(b.reference.GetString()));
      updater.AddText(ModelFormat::BlockCommentName(n).c_str(), TextConstant(b.comment).GetString());
      updater.AddInt(ModelFormat::BlockReportName(n).c_str(), 1);
    }
    if (found.engine) {
      updater.AddInt(ModelFormat::Name(kOptEng).c_str(), engine);
      updater.AddInt(ModelFormat::Name(kOptLin).c_str(), ModelFormat::LinearFlagForEngine(engine));
    }
    updater.AddInt(ModelFormat::Name(kOptNum).c_str(), constraintCount);
    updater.AddDouble(ModelFormat::kVersionName, ModelFormat::kFormatVersion);
  } catch (...) {
    updater.DiscardQueue();
    return 1;
  }

  RecordingSuppressed quiet;
  if (!merge && RunSolvReset() != 0) return 1;
  LoadModel model;
  {
    if (model->modelDialog && !found.modelOptions.empty()) {
      model->modelOptions = found.modelOptions;
      model->modelDialog->LoadFromNames();
      model->modelDialog->ApplyOptions();
      model->modelOptions.clear();
    }
    CEngineInfo& info = *GetModelAddin().GetEngineList()[static_cast<size_t>(engine - 1)];
    if (!found.options.empty()) {
      GetModelAddin().ReloadDialogOptions(info);
      for (const CMainDlg::CEngineOption& option : found.options)
        GetModelAddin().SetParamValue(info, std::wstring(option.name.GetString()), option.value);
      GetModelAddin().ApplyDialogOptions(info);
    }
  }
  if (!Flush(updater)) return 1;
  model->ReadModelNames(sheet);
  if (model->HasWindow()) model->UpdateData(FALSE);
  return 0;
}

}  // namespace

int32_t RunSolvLoad(const VARIANT* arguments) {
  try {
    CArgCopies args(arguments, kArgCount);
    bool functionForm = false;
    if (IsPresent(args[kFormat])) {
      const std::optional<int32_t> format = IntegerForm(args[kFormat]);
      if (!format) return 1;
      functionForm = *format != 1;
    }
    std::optional<Excel::CExcelRange> area;
    if (!functionForm) {
      if (!IsPresent(args[kLoadArea])) return 1;
      area = ResolveReference(args[kLoadArea]);
      if (!area) return 1;
    }
    bool merge = false;
    if (IsPresent(args[kMerge])) {
      if (FAILED(VariantChangeType(&args[kMerge], &args[kMerge], 0, VT_BOOL))) return 1;
      merge = args[kMerge].boolVal != VARIANT_FALSE;
    }
    if (functionForm) {
      CString name;
      if (IsPresent(args[kModelName])) {
        const std::optional<CString> text = TextForm(args[kModelName]);
        if (!text) return 1;
        name = *text;
      }
      name.Trim();
      if (name.IsEmpty()) return 3;
      return LoadFunctionForm(name, merge);
    }
    return LoadClassic(*area, merge);
  } catch (...) {
    return 1;
  }
}

}  // namespace Ambrel::Macro
