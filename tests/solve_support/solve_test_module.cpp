// A module built like the add-in as far as the solve core goes: it links the solve core, exports
// the engine callbacks by ordinal and carries the add-in's string table; a few named exports let a
// test arrange what Solve and the later layers would (Application object, pause answers, engine
// slots, restore, the size record).
#include <windows.h>

#include <cwchar>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "addin_resources.inc"
#include "hostbridge/excel_application.h"
#include "modelformat/engine_params.h"
#include "modelformat/run_in_excel.h"
#include "solve/callback_exports.h"
#include "solve/cell_transfer.h"
#include "solve/engine_list.h"
#include "solve/engine_table.h"
#include "solve/row_texts.h"
#include "solve/solve_context.h"
#include "solve/solve_entry.h"
#include "solve/solve_evaluator.h"
#include "solve_support/solve_control.h"

namespace {

class ScriptedPause : public TrialSolutionPause {
 public:
  int32_t answer = 0;
  SolveTestPauseLog log{};
  int32_t Show(int32_t reason, int32_t stopCode) override {
    ++log.count;
    log.lastReason = reason;
    log.lastStopCode = stopCode;
    return answer;
  }
};

ScriptedPause g_pause;

// An evaluator object whose begin answer a test sets; it counts both calls.
class ScriptedEvaluator : public UserEvaluatorObject {
 public:
  virtual ~ScriptedEvaluator() = default;
  int32_t answer = 1, begins = 0, ends = 0;
  int32_t Begin(SolveContext*) override {
    ++begins;
    return answer;
  }
  int32_t End(SolveContext*) override {
    ++ends;
    return 1;
  }
};
ScriptedEvaluator g_evaluator;

// An interpreter whose model counts as built and whose whole-Jacobian and objective-Hessian entries
// pass one marker coefficient each ((7, 0) = 42 and (0, 0) = 24) and answer as a test sets. Given
// rows of coefficients, it computes each function row as their sum with the point (a model of its
// own, whatever the cells show); without them it computes nothing.
class ScriptedInterpreter : public InterpreterService {
 public:
  int32_t answer = 1;
  std::vector<double> rows;  // row after row, `point.size()` coefficients each
  std::vector<double> point;
  bool Built() const override { return true; }
  int32_t EvalReal(const double* x, double* f) override {
    if (rows.empty() || !x) return 0;
    point.assign(x, x + point.size());
    return Rows(f);
  }
  int32_t EvalRealChecked(const double* x, double* f, double, int32_t*) override { return EvalReal(x, f); }
  int32_t EvalOneVariable(double* f, int32_t i, double a) override { return EvalTwoVariables(f, i, a, -1, 0); }
  int32_t EvalTwoVariables(double* f, int32_t i, double a, int32_t j, double b) override {
    if (rows.empty()) return 0;
    for (auto [k, v] : {std::pair{i, a}, std::pair{j, b}})
      if (k >= 0 && static_cast<size_t>(k) < point.size()) point[static_cast<size_t>(k)] = v;
    return Rows(f);
  }
  int32_t EvalObjectiveGradient(const double*, double*, double*) override { return 0; }
  int32_t Jacobian(void*, void*, intptr_t, const double*, int32_t) override { return 0; }
  int32_t Hessian(void*, void*, intptr_t, const double*, int32_t, intptr_t) override { return 0; }
  int32_t EnumerateDependencies(void*, void*, void*, intptr_t) override { return 0; }
  int32_t ModelInfo(int32_t) override { return 0; }
  bool IntegerVector(int32_t*) override { return false; }
  int32_t JacobianFull(void* user, EngineCoefficientSink sink, intptr_t extra) override {
    sink(GetSolveContext(), user, 7, 0, 42, extra);
    return answer;
  }
  int32_t ObjectiveHessian(void* user, EngineCoefficientSink sink, intptr_t extra) override {
    sink(GetSolveContext(), user, 0, 0, 24, extra);
    return answer;
  }

 private:
  int32_t Rows(double* f) const {
    const size_t n = point.size();
    for (size_t r = 0; r * n < rows.size(); ++r) {
      f[r] = 0;
      for (size_t k = 0; k < n; ++k) f[r] += rows[r * n + k] * point[k];
    }
    return 1;
  }
};
ScriptedInterpreter g_interpreter;
std::unique_ptr<CSolveEvaluator> g_beginCheck;

BOOL ModuleEntry(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) SetupSolveContext(module, 1);
  if (reason == DLL_PROCESS_DETACH) {
    Excel::g_excelApp.AttachDispatch(nullptr, FALSE);
    g_beginCheck.reset();
    SetupSolveContext(module, 0);
  }
  return TRUE;
}

}  // namespace

extern "C" {

SolveContext* SolveTest_Attach(IDispatch* application) {
  Excel::g_excelApp.AttachDispatch(application, FALSE);
  SolveContext* context = GetSolveContext();
  if (context) context->application = application;
  return context;
}

void SolveTest_SetPause(int32_t answer) {
  SolveContext* context = GetSolveContext();
  if (!context) return;
  g_pause.log = {};
  g_pause.answer = answer;
  context->pause = answer < 0 ? nullptr : &g_pause;
}

SolveTestPauseLog SolveTest_PauseLog() { return g_pause.log; }

void SolveTest_SetSlot(int32_t index, int32_t features, int32_t capabilities, int32_t maxVariables,
                       int32_t maxConstraints, int32_t current) {
  SolveContext* context = GetSolveContext();
  if (!context || index < 0 || index >= kEngineSlotCount) return;
  EngineSlot& slot = context->slots[static_cast<size_t>(index)];
  slot.features = features;
  slot.capabilities = capabilities;
  slot.maxVariables = maxVariables;
  slot.maxConstraints = maxConstraints;
  if (current) context->currentEngine = index;
}

int32_t SolveTest_Restore() {
  SolveContext* context = GetSolveContext();
  return context ? RestoreOriginalValues(*context) : 0;
}

int32_t SolveTest_Discard() {
  SolveContext* context = GetSolveContext();
  if (!context) return 0;
  DiscardOriginalValues(*context);
  return 1;
}

int32_t SolveTest_StoreSizes(int32_t* four) {
  SolveContext* context = GetSolveContext();
  if (!context) return 13;
  const int32_t rc = StoreProblemSizes(context);
  if (const auto* buffer = static_cast<const int32_t*>(GetSolveBuffer(0)))
    for (int i = 0; i < 4; ++i) four[i] = buffer[i];
  return rc;
}

int32_t SolveTest_StatusLine(wchar_t* buffer, int32_t size) {
  SolveContext* context = GetSolveContext();
  if (!context || size <= 0) return 0;
  std::wcsncpy(buffer, context->status.lastLine.c_str(), static_cast<size_t>(size - 1));
  buffer[size - 1] = 0;
  return static_cast<int32_t>(context->status.lastLine.size());
}

int32_t SolveTest_ResolveCount(int32_t count) {
  SolveContext* context = GetSolveContext();
  if (!context) return 0;
  context->progress.resolveCount = count;
  return 1;
}

// RunInExcel from inside the module, as the add-in's callers run it; 99999 when it threw.
int32_t SolveTest_RunInExcel(int32_t action) {
  try {
    return Ambrel::RunInExcel(action);
  } catch (...) {
    return 99999;
  }
}

// The size record Solve left in result buffer 0; 0 when there is none.
int32_t SolveTest_SizeRecord(int32_t* four) {
  const auto* buffer = static_cast<const int32_t*>(GetSolveBuffer(0));
  if (!buffer) return 0;
  for (int i = 0; i < 4; ++i) four[i] = buffer[i];
  return 1;
}

// An engine parameter by public name, read from the active sheet's hidden names (engine -1: the
// model table); 1 and the value, or 0.
int32_t SolveTest_ParamValue(int32_t engine, const wchar_t* publicName, double* value) {
  try {
    CEngineParamCollection params;
    if (engine < 0) {
      params.LoadModelParams();
    } else {
      const EngineParamEntry* table = OpenEngineParams(engine);
      if (!table) return 0;
      params.Load(table, true);
      CloseEngineParams();
    }
    return GetParamValue(params, L"", publicName, Excel::g_excelApp.GetActiveSheet(), *value) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int32_t SolveTest_WriteParam(const wchar_t* publicName, double value) {
  try {
    return WriteParamName(L"", publicName, value, Excel::g_excelApp.GetActiveSheet()) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// 1 puts a CSolveEvaluator in front (as the dialog's solve does), 0 removes it; answers the status
// of the evaluator being removed (0 when none).
int32_t SolveTest_BeginCheck(int32_t on) {
  const int32_t status = g_beginCheck ? g_beginCheck->Status() : 0;
  g_beginCheck.reset();
  if (on) g_beginCheck = std::make_unique<CSolveEvaluator>();
  return status;
}

// Result buffer 1 (the report record) as the last Solve left it, or null.
const void* SolveTest_ReportRecord() { return GetSolveBuffer(1); }
const void* SolveTest_Buffer(int32_t index) { return GetSolveBuffer(index); }

// answer >= 0 installs the scripted interpreter with that answer; -1 removes it.
void SolveTest_SetInterpreter(int32_t answer) {
  SolveContext* context = GetSolveContext();
  if (!context) return;
  g_interpreter.answer = answer;
  context->interpreter = answer >= 0 ? &g_interpreter : nullptr;
  g_interpreter.rows.clear();
}
// The scripted interpreter, installed, computes `count` rows of `variables` coefficients each.
void SolveTest_SetInterpreterRows(const double* coefficients, int32_t count, int32_t variables) {
  SolveTest_SetInterpreter(1);
  g_interpreter.point.assign(static_cast<size_t>(variables), 0.0);
  g_interpreter.rows.assign(coefficients, coefficients + static_cast<ptrdiff_t>(count) * variables);
}
const SolutionStore* SolveTest_Solutions() { return GetSolutionStore(); }

// answer >= 0 registers the scripted evaluator with that begin answer, -1 unregisters it; the
// calls counted so far go to begins/ends.
void SolveTest_Evaluator(int32_t answer, int32_t* begins, int32_t* ends) {
  if (begins) *begins = g_evaluator.begins;
  if (ends) *ends = g_evaluator.ends;
  g_evaluator.begins = g_evaluator.ends = 0;
  g_evaluator.answer = answer;
  RegisterEvaluatorCallbacks(nullptr, nullptr, nullptr, nullptr, answer >= 0 ? &g_evaluator : nullptr);
}

const wchar_t* SolveTest_RunNote() {
  SolveContext* context = GetSolveContext();
  return context ? context->runNote.c_str() : L"";
}

// An engine library's file name for an engine index past the built-in engines; 1 when taken.
int32_t SolveTest_SetEngineLibrary(int32_t index, const wchar_t* fileName) {
  SolveContext* context = GetSolveContext();
  return context && SetEngineLibraryFile(*context, index, fileName ? fileName : L"") ? 1 : 0;
}

// The add-in's engine list as the add-in object keeps it, with the Solve runs its builds made.
namespace {
int32_t g_listSolveRuns = 0;
CEngineList& EngineList() {
  static CEngineList list = [] {
    EngineTableAccess access = DefaultEngineTableAccess();
    auto run = access.runSolve;
    access.runSolve = [run](int32_t action) {
      ++g_listSolveRuns;
      return run(action);
    };
    return CEngineList(access);
  }();
  return list;
}
std::vector<CEngineParam> g_changed;
}  // namespace

const std::vector<std::unique_ptr<CEngineInfo>>* SolveTest_EngineList(int32_t rebuild, int32_t* solveRuns) {
  try {
    const auto* entries = &EngineList().Get(rebuild != 0);
    if (solveRuns) *solveRuns = g_listSolveRuns;
    return entries;
  } catch (...) {
    return nullptr;
  }
}

int32_t SolveTest_FindEngine(const wchar_t* name) {
  try {
    return EngineList().Find(name ? name : L"");
  } catch (...) {
    return -2;
  }
}

// The changed parameters of entry `index` of the engine list (copies kept until the next call).
const std::vector<CEngineParam>* SolveTest_ChangedParams(int32_t index) {
  try {
    const auto& entries = EngineList().Get(false);
    g_changed.clear();
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return nullptr;
    entries[static_cast<size_t>(index)]->GetChangedParams(g_changed);
    return &g_changed;
  } catch (...) {
    return nullptr;
  }
}

// The worksheet place and right-side text of a function row of the problem set up; 0 past them.
int32_t SolveTest_RowInfo(int32_t row, int32_t* number, int32_t* kind, int32_t* cellRow, int32_t* cellColumn,
                          wchar_t* text, int32_t size) {
  SolveContext* context = GetSolveContext();
  RowInfo info;
  if (!context || !GetRowInfo(*context, row, info)) return 0;
  *number = info.number;
  *kind = info.kind;
  *cellRow = info.row;
  *cellColumn = info.column;
  if (size > 0) {
    std::wcsncpy(text, info.text.c_str(), static_cast<size_t>(size - 1));
    text[size - 1] = 0;
  }
  return 1;
}

// A text service of the solve core on the active sheet: 0 ActiveCellText (A1), 1 the same in R1C1,
// 2 DefinitionText of the text given; 1 and the text, or 0.
int32_t SolveTest_Text(int32_t which, int32_t row, int32_t column, const wchar_t* given, wchar_t* out, int32_t size) {
  std::optional<std::wstring> text;
  if (which == 0 || which == 1) {
    text = ActiveCellText(row, column, which == 0);
  } else if (which == 2) {
    XlValuePtr value = NewXlText(given ? given : L"");
    if (value) text = DefinitionText(*value);
  }
  if (!text || size <= 0) return 0;
  std::wcsncpy(out, text->c_str(), static_cast<size_t>(size - 1));
  out[size - 1] = 0;
  return 1;
}

}  // extern "C"

namespace {
const WIN32_EXPORT kExports[] = {
    {0, "SolveTest_SetEngineLibrary", WIN32_PROC(SolveTest_SetEngineLibrary)},
    {0, "SolveTest_EngineList", WIN32_PROC(SolveTest_EngineList)},
    {0, "SolveTest_FindEngine", WIN32_PROC(SolveTest_FindEngine)},
    {0, "SolveTest_ChangedParams", WIN32_PROC(SolveTest_ChangedParams)},
    {0, "SolveTest_RowInfo", WIN32_PROC(SolveTest_RowInfo)},
    {0, "SolveTest_Buffer", WIN32_PROC(SolveTest_Buffer)},
    {0, "SolveTest_SetInterpreter", WIN32_PROC(SolveTest_SetInterpreter)},
    {0, "SolveTest_SetInterpreterRows", WIN32_PROC(SolveTest_SetInterpreterRows)},
    {0, "SolveTest_Solutions", WIN32_PROC(SolveTest_Solutions)},
    {0, "SolveTest_Text", WIN32_PROC(SolveTest_Text)},
    AMBREL_SOLVE_EXPORTS,
    {0, "SolveTest_RunInExcel", WIN32_PROC(SolveTest_RunInExcel)},
    {0, "SolveTest_RunNote", WIN32_PROC(SolveTest_RunNote)},
    {0, "SolveTest_SizeRecord", WIN32_PROC(SolveTest_SizeRecord)},
    {0, "SolveTest_BeginCheck", WIN32_PROC(SolveTest_BeginCheck)},
    {0, "SolveTest_Evaluator", WIN32_PROC(SolveTest_Evaluator)},
    {0, "SolveTest_ReportRecord", WIN32_PROC(SolveTest_ReportRecord)},
    {0, "SolveTest_ParamValue", WIN32_PROC(SolveTest_ParamValue)},
    {0, "SolveTest_WriteParam", WIN32_PROC(SolveTest_WriteParam)},
    {0, "SolveTest_Solve", WIN32_PROC(Solve)},
    {0, "CountModelFunctions", WIN32_PROC(CountModelFunctions)},
    {0, "ListModelFunctions", WIN32_PROC(ListModelFunctions)},
    {0, "GetVariableOrder", WIN32_PROC(GetVariableOrder)},
    {0, "RegisterDependencyCallback", WIN32_PROC(RegisterDependencyCallback)},
    {0, "EnumerateEngines", WIN32_PROC(EnumerateEngines)},
    {0, "GetEngineLimits", WIN32_PROC(GetEngineLimits)},
    {0, "OpenEngineParams", WIN32_PROC(OpenEngineParams)},
    {0, "CloseEngineParams", WIN32_PROC(CloseEngineParams)},
    AMBREL_ENGINE_CALLBACK_EXPORTS,
    {0, "SolveTest_Attach", WIN32_PROC(SolveTest_Attach)},
    {0, "SolveTest_SetPause", WIN32_PROC(SolveTest_SetPause)},
    {0, "SolveTest_PauseLog", WIN32_PROC(SolveTest_PauseLog)},
    {0, "SolveTest_SetSlot", WIN32_PROC(SolveTest_SetSlot)},
    {0, "SolveTest_Restore", WIN32_PROC(SolveTest_Restore)},
    {0, "SolveTest_Discard", WIN32_PROC(SolveTest_Discard)},
    {0, "SolveTest_StoreSizes", WIN32_PROC(SolveTest_StoreSizes)},
    {0, "SolveTest_StatusLine", WIN32_PROC(SolveTest_StatusLine)},
    {0, "SolveTest_ResolveCount", WIN32_PROC(SolveTest_ResolveCount)},
};
const WIN32_RESOURCE kResources[] = {AMBREL_ADDIN_RESOURCES};
}  // namespace

WIN32_DECLARE_MODULE_PACKED(ModuleEntry, kExports, kResources, ambrel_resources::kPackedResources,
                            ambrel_resources::kPackedBlock)
