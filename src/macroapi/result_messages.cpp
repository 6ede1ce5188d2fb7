// Result messages and report lists (see result_messages.h): the facts are read here from the
// solve context and the engine list; result_text puts the texts together.
#include "macroapi/result_messages.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "hostbridge/addin_module.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_invoke.h"
#include "hostbridge/scope_guards.h"
#include "macroapi/macro_args.h"
#include "macroapi/result_text.h"
#include "model/model_addin.h"
#include "model/model_queries.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"
#include "modelformat/run_in_excel.h"
#include "solve/engine_list.h"
#include "solve/interpreter_error_record.h"
#include "solve/point_check.h"
#include "solve/problem_sizes.h"
#include "solve/result_records.h"
#include "solve/solve_context.h"
#include "solve/solve_evaluator.h"

namespace Ambrel::Macro {
namespace {

constexpr int32_t kEvolutionaryFeature = 0x80;
constexpr int32_t kTooLarge = 8;

std::wstring AddinText(unsigned id) { return std::wstring(LoadAddinString(id).GetString()); }

// The engine of solver_eng on the active sheet (the automatic choice for 0 or a missing name, the
// first engine for a number beyond the list).
CEngineInfo& ModelEngine() { return *GetSelectedEngine(); }

// Whether the kept point of the end-of-run record meets every row, variable bound and integer
// constraint: the run's own judgement of a stop's point where it made one, else the record's values
// to the model's precision, relative to the bound or value, with the last run's integer types;
// none when the record holds no values to tell.
std::optional<bool> ConstraintsSatisfied(const ReportRecord& record, const SolveContext* context) {
  if (!record.hasFirst) return std::nullopt;
  if (context && context->lastStopMeetsModel) return *context->lastStopMeetsModel;
  const std::vector<int32_t> types = context ? context->lastRunTypes : std::vector<int32_t>();
  if ((record.m > 0 && !record.rowValues) || (record.n > 0 && !record.point)) return std::nullopt;
  const double precision =
      GetNameNumber(ModelFormat::Name(kOptPre).c_str(), Excel::g_excelApp.GetActiveSheet(), 1e-6);
  // A stop inside a subproblem can leave its relaxation's point: integer variables may be fractional.
  const int32_t* integers = types.size() == static_cast<size_t>(record.n) ? types.data() : nullptr;
  return PointMeetsModel(record.m, record.rowValues, record.rowLower, record.rowUpper, record.n, record.point,
                         record.lower, record.upper, integers, precision, precision);
}

// Code 8: which limit of the model's engine the problem exceeds (Solve action 10 counts it).
unsigned SizeReason() {
  try {
    // The engine first: building the engine list runs a Solve that frees the result buffers.
    const CEngineInfo& engine = ModelEngine();
    RunInExcel(10);
    const auto* sizes = static_cast<const ProblemSizeRecord*>(GetSolveBuffer(0));
    if (!sizes || GetSolveBufferSize(0) < sizeof(ProblemSizeRecord)) return 0;
    if (sizes->variables > engine.m_maxVariables) return kTooManyVariablesText;
    // As the begin-of-solve check counts: an engine that evaluates the objective as a row has one
    // constraint fewer than its limit (GRG's 101 rows are 100 constraints and the objective).
    const int32_t constraintLimit =
        EngineCountsObjectiveRow(engine.m_capabilities) ? engine.m_maxConstraints - 1 : engine.m_maxConstraints;
    if (sizes->constraints > constraintLimit) return kTooManyConstraintsText;
    if (sizes->integers > engine.m_maxIntegers) return kTooManyIntegersText;
  } catch (...) {
    // Without counts the general text of code 8 stands.
  }
  return 0;
}

// The name or cell at which the last read of the model stopped, as a sentence; empty when none.
std::wstring ModelFaultText() {
  const ModelFault* fault = GetModelFault();
  if (!fault || fault->kind == kModelFaultNone) return {};
  ModelFaultFacts facts{fault->kind, fault->subject, fault->lowest, fault->highest};
  if (fault->kind == kModelFaultCircular || fault->kind == kModelFaultIntegerCell)
    facts.subject =
        Excel::g_excelApp.FormatReference(fault->subject.c_str(), Excel::g_excelApp.GetActiveSheet()).GetString();
  return ComposeModelFaultText(facts, AddinText);
}

// Whether the model's options send a solve down the recalculation road: solver_dia 2 to 5 choose
// the interpreter, anything else (1, or no name) the recalculation.
bool RecalculationRoad() {
  try {
    const double dia =
        GetNameNumber(ModelFormat::Name(kOptDia).c_str(), Excel::g_excelApp.GetActiveSheet(), 0);
    return !(dia >= 2 && dia <= 5);
  } catch (...) {
    return false;
  }
}

// Whether the sheet shows an error value in the objective cell or a constraint's cell, at the values
// the solve left there: the recalculation road computes the same error, so pointing to it cannot
// help. Any failure to read the model counts as no error shown.
bool ModelCellShowsErrorValue() {
  try {
    Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
    Excel::CExcelNameCollection names = sheet.GetNames();
    std::vector<std::wstring> cells{ModelFormat::Name(kOptOpt)};
    const double count = GetNameNumber(ModelFormat::Name(kOptNum).c_str(), sheet, 0);
    for (uint32_t k = 1; k <= static_cast<uint32_t>(std::clamp(count, 0.0, 10000.0)); ++k)
      cells.push_back(ModelFormat::Name(kOptLhs, k));
    for (const std::wstring& name : cells) {
      Excel::CExcelName item;
      if (!names.TryGetItem(name.c_str(), item)) continue;
      const CString refersTo = item.GetRefersTo();
      VARIANT value = Excel::g_excelApp.GetRange(refersTo.Mid(1).GetString()).GetValue2();
      bool error = value.vt == VT_ERROR;
      void* data = nullptr;
      if (value.vt == (VT_ARRAY | VT_VARIANT) && value.parray && SUCCEEDED(SafeArrayAccessData(value.parray, &data))) {
        size_t n = 1;
        for (USHORT d = 0; d < value.parray->cDims; ++d) n *= value.parray->rgsabound[d].cElements;
        const auto* elements = static_cast<const VARIANT*>(data);
        for (size_t i = 0; i < n && !error; ++i) error = elements[i].vt == VT_ERROR;
        SafeArrayUnaccessData(value.parray);
      }
      VariantClear(&value);
      if (error) return true;
    }
  } catch (...) {
  }
  return false;
}

}  // namespace

bool HasOwnWorkbook(const CEngineInfo& engine) {
  return engine.m_index > GetModelAddin().GetBuiltInEngineCount() && !engine.m_workbookName.empty();
}

CString EngineMacro(const CEngineInfo& engine, const wchar_t* macro) {
  CString text;
  text.Format(L"%s!%s", engine.m_workbookName.c_str(), macro);
  return text;
}

void EnsureEngineWorkbookOpen(CEngineInfo& engine) {
  Excel::CExcelWorkbookCollection books = Excel::g_excelApp.GetWorkbooks();
  try {
    books.GetItem(engine.m_workbookName.c_str());
  } catch (...) {
    CString path;
    path.Format(L"%s\\%s", GetModelAddin().GetAddinFolder().GetString(), engine.m_workbookName.c_str());
    // The engine's workbook serves the add-in only: the user's sheet stays the active one, which
    // the model's names, the reports and the keep or restore that follow are read from.
    CRestoreActiveWorksheet keep(Excel::g_excelApp.GetActiveSheet().DetachDispatch());
    books.Open(path.GetString());
  }
  engine.m_workbookOpened = true;
}

CString GetFormulaErrorMessage(bool withoutAdvice) {
  const auto* record = static_cast<const InterpreterErrorRecord*>(GetSolveBuffer(3));
  if (!record) return CString();
  FormulaErrorFacts facts;
  facts.error = record->error;
  facts.diagnostic = record->diagnostic;
  facts.advice = !withoutAdvice;
  facts.recalculationRoad = RecalculationRoad();
  facts.modelCellShowsError = !withoutAdvice && !facts.recalculationRoad && ModelCellShowsErrorValue();
  facts.function.assign(record->function, wcsnlen(record->function, std::size(record->function)));
  std::wstring cell(record->cell, wcsnlen(record->cell, std::size(record->cell)));
  if (!cell.empty() && cell != L"X")
    facts.cell = Excel::g_excelApp.FormatReference(cell.c_str(), Excel::g_excelApp.GetActiveSheet()).GetString();
  return CString(ComposeFormulaErrorMessage(facts, AddinText).c_str());
}

CString GetSolveResultMessage() {
  const int32_t code = GetModelAddin().GetLastResult();
  if (code == kUnexpectedResult) return LoadAddinString(kUnexpectedText);
  CEngineInfo& engine = ModelEngine();
  if (HasOwnWorkbook(engine)) {
    try {
      // Its macro is found only in its open workbook, as for the engine's reports and defaults.
      EnsureEngineWorkbookOpen(engine);
      VARIANT argument = IntResult(code);
      VARIANT answer =
          Excel::g_excelApp.Run1(Excel::CArg::Text(EngineMacro(engine, L"GetResultMsg").GetString()).Get(), argument);
      // Only a text is a message: a number or an error the macro answers is no text to show.
      const bool isText = answer.vt == VT_BSTR;
      CString text = Excel::detail::TakeText(answer);
      if (isText && !text.IsEmpty()) return text;
    } catch (...) {
      // The built-in texts stand in.
    }
  }
  ResultFacts facts;
  facts.code = code;
  if (const auto* record = static_cast<const ReportRecord*>(GetSolveBuffer(1))) {
    const SolveContext* context = GetSolveContext();
    facts.constraintsSatisfied = ConstraintsSatisfied(*record, context);
  }
  facts.countsFeasibleSolutions = (engine.m_features & kEvolutionaryFeature) != 0;
  if (code == kTooLarge) facts.sizeReason = SizeReason();
  if (code == 9 || code == 12) facts.formulaError = GetFormulaErrorMessage(false).GetString();
  if (code == 13) facts.modelFault = ModelFaultText();
  return CString(ComposeResultMessage(facts, AddinText).c_str());
}

void GetEngineReportNames(int32_t result, std::vector<CString>& names) {
  names.clear();
  const auto* run = static_cast<const ReportRecord*>(GetSolveBuffer(1));
  ReportFacts facts;
  facts.result = result;
  facts.hasRunRecord = run != nullptr;
  if (!run) return;
  facts.reportClass = run->code1;
  facts.qualifier = run->code2;
  if (const auto* table = static_cast<const StringTableHeader*>(GetSolveBuffer(2))) facts.stringTableKind = table->word1;
  if (const auto* sizes = static_cast<const ProblemSizeRecord*>(GetSolveBuffer(0))) facts.scalingCells = sizes->integers != 0;
  if (const SolutionStore* store = GetSolutionStore()) facts.storedSolutions = store->count;
  CEngineInfo& engine = ModelEngine();
  facts.intervalGlobalEngine = engine.m_engineName == L"Standard Interval Global";

  std::vector<std::wstring> workbookTitles;
  const bool ownWorkbook = HasOwnWorkbook(engine);
  if (ownWorkbook) {
    EnsureEngineWorkbookOpen(engine);
    VARIANT r = IntResult(result), c = IntResult(run->code1), q = IntResult(run->code2);
    VARIANT ignored = Excel::g_excelApp.Run3(Excel::CArg::Text(EngineMacro(engine, L"GetReports").GetString()).Get(), r, c, q);
    VariantClear(&ignored);
    Excel::CExcelWorksheet reports =
        Excel::g_excelApp.GetWorkbooks().GetItem(engine.m_workbookName.c_str()).GetWorksheets().GetItem(L"Reports");
    constexpr int kLastRow = 1048576;
    for (int row = 1; row <= kLastRow; ++row) {
      CString cell;
      cell.Format(L"A%d", row);
      VARIANT value = reports.GetRange(cell.GetString()).GetValue2();
      const bool empty = value.vt == VT_EMPTY || (value.vt == VT_BSTR && SysStringLen(value.bstrVal) == 0);
      if (empty) {
        VariantClear(&value);
        break;
      }
      workbookTitles.emplace_back(Excel::detail::TakeText(value).GetString());
    }
  }
  for (const std::wstring& title : ComposeReportNames(facts, ownWorkbook ? &workbookTitles : nullptr))
    names.emplace_back(title.c_str());
}

}  // namespace Ambrel::Macro
