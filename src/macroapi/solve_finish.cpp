// SolvSolve, SolvFinish and SolvFinishDialog (see solve_finish.h).
//
// A macro solve leaves the variable cells at the final trial point while the solve context keeps
// their earlier values; finishing writes the requested reports and then keeps, restores or solves
// again without integer constraints. A report that cannot be written does not stop the finish:
// the solution is still kept or restored, and the call answers 1.
#include "macroapi/solve_finish.h"

#include <memory>
#include <optional>
#include <vector>

#include "hostbridge/addin_module.h"
#include "hostbridge/excel_invoke.h"
#include "hostbridge/safe_array.h"
#include "hostbridge/scope_guards.h"
#include "macroapi/finish_hooks.h"
#include "macroapi/macro_args.h"
#include "macroapi/result_messages.h"
#include "model/main_dlg.h"
#include "model/model_addin.h"
#include "model/model_queries.h"
#include "modelformat/model_format.h"
#include "modelformat/name_reads.h"
#include "modelformat/run_in_excel.h"
#include "solve/engine_list.h"
#include "solve/result_records.h"
#include "solve/solve_context.h"
#include "solve/solve_evaluator.h"

namespace Ambrel::Macro {
namespace {

enum SolveAction : int32_t { kSolve = 0, kKeep = 1, kRestore = 2 };
constexpr LONG kCalculationManual = -4135;
// An engine macro that asks for a solve action before its report (an answer of 12 or more) is
// called again for that report at most this often.
constexpr int kMaxMacroRounds = 8;

enum FinishArg { kKeepFinal, kReportArray, kOutlineReports, kReportDesc, kFinishArgCount };

constexpr int32_t kResultInfeasible = 5;
constexpr UINT kNotOfferedText = 2303;       // "The %s report is not available ..."
constexpr UINT kNotOfferedListText = 2304;   // "Not written, as ... do not offer them: %s."

// The calculation mode read before a solve, put back however the solve ends.
class CalculationRestorer {
 public:
  CalculationRestorer() : m_mode(Excel::g_excelApp.GetCalculation()) {}
  ~CalculationRestorer() {
    try {
      Excel::g_excelApp.PutCalculation(m_mode);
    } catch (...) {
    }
  }
  CalculationRestorer(const CalculationRestorer&) = delete;
  CalculationRestorer& operator=(const CalculationRestorer&) = delete;

 private:
  LONG m_mode;
};

// A solve with integer constraints relaxed; solver_rlx is back at 0 afterwards, as after the
// dialog's relaxed solve.
int32_t SolveRelaxed() {
  SetRelaxed(1);
  int32_t code = 0;
  try {
    code = RunInExcel(kSolve);
  } catch (...) {
    SetRelaxed(0);
    throw;
  }
  GetModelAddin().SetLastResult(code);
  SetRelaxed(0);
  return code;
}

// ReportDesc: a one-dimensional array of texts, or of variants each converted to text.
bool ReadReportNames(VARIANT& value, std::vector<CString>& names) {
  if (!(value.vt & VT_ARRAY)) return false;
  SAFEARRAY* array = (value.vt & VT_BYREF) ? (value.pparray ? *value.pparray : nullptr) : value.parray;
  if (!array || SafeArrayGetDim(array) != 1) return false;
  VARTYPE type = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(array, &type)) || (type != VT_BSTR && type != VT_VARIANT)) return false;
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return false;
  for (LONG i = lower; i <= upper; ++i) {
    VARIANT element;
    VariantInit(&element);
    if (type == VT_BSTR) {
      BSTR text = nullptr;
      if (FAILED(SafeArrayGetElement(array, &i, &text))) return false;
      names.emplace_back(text ? CString(text) : CString());
      SysFreeString(text);
      continue;
    }
    if (FAILED(SafeArrayGetElement(array, &i, &element))) return false;
    const std::optional<CString> text = TextForm(element);
    VariantClear(&element);
    if (!text) return false;
    names.push_back(*text);
  }
  return true;
}

// ReportArray: a one-dimensional array whose elements convert to integers.
bool ReadReportPositions(VARIANT& value, std::vector<int32_t>& positions) {
  if (!(value.vt & VT_ARRAY)) return false;
  SAFEARRAY* array = (value.vt & VT_BYREF) ? (value.pparray ? *value.pparray : nullptr) : value.parray;
  CSafeArray view(array);
  const int* numbers = view.GetAsIntArray();
  if (!numbers) return false;
  positions.assign(numbers, numbers + view.GetCount(1));
  return true;
}

// The engine's report macro's answer as the report it leaves to the add-in; none for 0 or codes
// that ask for a solve action.
std::optional<ReportCall> CallForMacroAnswer(int32_t e, bool outline) {
  switch (e) {
    case 1: return ReportCall{ReportKind::Answer, outline, 0, 0};
    case 2:
    case 3: return ReportCall{ReportKind::Sensitivity, outline, 0, 0};
    case 4: return ReportCall{ReportKind::Feasibility, outline, 1, 1};
    case 5: return ReportCall{ReportKind::Feasibility, outline, 0, 1};
    case 6: return ReportCall{ReportKind::Linearity, outline, 0, 0};
    case 7: return ReportCall{ReportKind::Limits, outline, 0, 0};
    case 8: return ReportCall{ReportKind::Scaling, false, 0, 0};
    case 9: return ReportCall{ReportKind::Feasibility, outline, 1, 0};
    case 10: return ReportCall{ReportKind::Population, outline, 0, 0};
    case 11: return ReportCall{ReportKind::Solutions, outline, 0, 0};
    default: return std::nullopt;
  }
}

// The reports an engine with its own macro workbook makes with its macro CreateReports. False on a
// failure (a position outside the list, no run record, a failing macro or writer).
bool WriteWorkbookEngineReports(CEngineInfo& engine, const std::vector<CString>& engineReports,
                                const std::vector<CString>& names, std::vector<int32_t> positions, bool outline,
                                int32_t lastResult) {
  bool ok = true;
  bool solutionsWritten = false;
  std::vector<ReportCall> calls;
  for (size_t i = positions.size(); i-- > 0;) {
    const int32_t k = positions[i];
    if (k < 1 || k > static_cast<int32_t>(engineReports.size())) continue;
    if (engineReports[static_cast<size_t>(k - 1)].Compare(L"Solutions") != 0) continue;
    calls.push_back(ReportCall{ReportKind::Solutions, outline, 0, 0});
    solutionsWritten = true;
    positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(i));
  }
  EnsureEngineWorkbookOpen(engine);

  std::vector<bool> selected(engineReports.size(), false);
  for (size_t r = 0; r < engineReports.size(); ++r) {
    if (!names.empty()) {
      for (const CString& name : names)
        if (engineReports[r].CompareNoCase(name) == 0) selected[r] = true;
    }
  }
  if (names.empty())
    for (int32_t k : positions) {
      if (k < 1 || k > static_cast<int32_t>(engineReports.size())) return false;
      selected[static_cast<size_t>(k - 1)] = true;
    }

  std::vector<int> rounds(engineReports.size(), 0);
  while (true) {
    const auto* run = static_cast<const ReportRecord*>(GetSolveBuffer(1));
    if (!run) return false;
    size_t current = 0;
    while (current < selected.size() && !selected[current]) ++current;
    if (current == selected.size()) break;

    const LONG bounds[2] = {1, static_cast<LONG>(engineReports.size())};
    CSafeArray flags;
    if (FAILED(flags.Create(1, VT_VARIANT, bounds))) return false;
    for (LONG i = 1; i <= bounds[1]; ++i) {
      VARIANT flag = BoolResult(static_cast<size_t>(i - 1) == current);
      if (FAILED(SafeArrayPutElement(flags.GetArray(), &i, &flag))) return false;
    }
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_VARIANT;
    array.parray = flags.GetArray();
    Excel::CExcelRange corner = Excel::g_excelApp.GetActiveSheet().GetRange(L"A1");
    VARIANT cell;
    VariantInit(&cell);
    cell.vt = VT_DISPATCH;
    cell.pdispVal = corner.GetIDispatch();
    VARIANT result = Excel::g_excelApp.Run6(Excel::CArg::Text(EngineMacro(engine, L"CreateReports").GetString()).Get(),
                                            IntResult(lastResult), IntResult(run->code1), IntResult(run->code2),
                                            BoolResult(outline), array, cell);
    const int32_t e = static_cast<int32_t>(Excel::detail::TakeLong(result));
    if (e >= 12 || e < 0) RunInExcel(e);
    if (e >= 12 && ++rounds[current] < kMaxMacroRounds) continue;  // the same report again
    selected[current] = false;
    if (e == 11 && solutionsWritten) continue;
    if (const std::optional<ReportCall> call = CallForMacroAnswer(e, outline)) calls.push_back(*call);
    if (e >= 12) ok = false;  // dropped after too many rounds
  }
  return WriteReports(calls) && ok;
}

// Writes the requested reports of the last solve (by title or 1-based position in the engine's
// list). False when a report could not be written. A report the engine's list does not offer is
// skipped, which is no failure; those skipped are named in `skipped`.
bool WriteRequestedReports(const std::vector<CString>& names, const std::vector<int32_t>& positions, bool outline,
                           int32_t lastResult, std::vector<CString>& skipped) {
  std::vector<CString> engineReports;
  GetEngineReportNames(lastResult, engineReports);
  std::vector<CEngineInfo*> engines = GetModelAddin().GetEngineList();
  if (engines.empty()) return names.empty() && positions.empty();
  Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
  int position = static_cast<int>(GetNameNumber(ModelFormat::Name(kOptEng).c_str(), sheet, 1)) - 1;
  if (position < 0 || position >= static_cast<int>(engines.size())) position = 0;
  CEngineInfo& engine = *engines[static_cast<size_t>(position)];

  if (HasOwnWorkbook(engine))
    return WriteWorkbookEngineReports(engine, engineReports, names, positions, outline, lastResult);

  return WriteReports(SelectReports(engineReports, names, positions, outline, &skipped));
}

// The requested reports that the dialog's list does not hold: it cannot preselect them.
std::vector<CString> NotListed(const ResultsDialogRequest& request) {
  std::vector<CString> missing;
  for (const CString& name : request.selectedNames) {
    bool listed = false;
    for (const CString& report : request.reports) listed = listed || report.CompareNoCase(name) == 0;
    if (!listed) missing.push_back(name);
  }
  for (int32_t index : request.selectedIndices)
    if (index < 0 || index >= static_cast<int32_t>(request.reports.size())) {
      CString position;
      position.Format(L"#%d", index + 1);
      missing.push_back(position);
    }
  return missing;
}

constexpr const wchar_t* kReportsNotWritten =
    L"Not every report could be written. The values were kept or restored as chosen.";

void ShowNotOffered(const std::vector<CString>& names) {
  if (names.empty()) return;
  MessageBoxW(nullptr, ReportsNotOfferedText(names).GetString(), ModelCaption().GetString(),
              MB_OK | MB_ICONEXCLAMATION);
}

// The choice of a Solver Results dialog answered with OK (or a macro's KeepFinal 1 or 2): reports,
// then keep or restore. 0, or 1 when a report could not be written.
int32_t FinishChosen(const ResultsDialogAnswer& answer, int32_t lastResult) {
  bool reportsOk = true;
  try {
    std::vector<CString> skipped;
    if (!answer.reports.empty())
      reportsOk = WriteRequestedReports(answer.reports, {}, answer.outline, lastResult, skipped);
    ShowNotOffered(skipped);
  } catch (...) {
    reportsOk = false;
  }
  RunInExcel(answer.choice == kRestoreValues ? kRestore : kKeep);
  if (!reportsOk) ShowFinishFailure(nullptr);
  return reportsOk ? 0 : 1;
}

}  // namespace

void ShowFinishFailure(HWND owner) {
  MessageBoxW(owner, kReportsNotWritten, ModelCaption().GetString(), MB_OK | MB_ICONERROR);
}

std::optional<CString> ReportRefusal(ReportKind kind) {
  const int32_t lastResult = GetModelAddin().GetLastResult();
  if (kind == ReportKind::Feasibility && lastResult == kResultInfeasible) return std::nullopt;
  std::vector<CString> offered;
  GetEngineReportNames(lastResult, offered);
  for (const CString& title : offered)
    if (title.CompareNoCase(ReportTitle(kind)) == 0) return std::nullopt;
  CString text;
  text.Format(LoadAddinString(kNotOfferedText).GetString(), ReportTitle(kind));
  return text;
}

CString ReportsNotOfferedText(const std::vector<CString>& names) {
  CString list;
  for (const CString& name : names) list += (list.IsEmpty() ? CString() : CString(L", ")) + name;
  CString text;
  text.Format(LoadAddinString(kNotOfferedListText).GetString(), list.GetString());
  return text;
}

void SetRelaxed(int32_t value) {
  CExcelNamesUpdater updater(Excel::g_excelApp.GetActiveSheet(), 0);
  updater.AddInt(ModelFormat::Name(kOptRlx).c_str(), value);
  if (!Flush(updater)) throw Excel::CComException(E_FAIL);
}

int32_t SolveUnderBeginCheck() {
  CModelAddin& addin = GetModelAddin();
  CalculationRestorer calculation;
  Excel::g_excelApp.PutCalculation(kCalculationManual);
  Excel::CExcelDisableScreenUpdating screen(&Excel::g_excelApp);
  addin.GetEngineList();
  CSolveEvaluator evaluator;
  const int32_t code = RunInExcel(kSolve);
  addin.SetLastResult(evaluator.Status() != 0 ? evaluator.Status() : code);
  return addin.GetLastResult();
}

VARIANT RunSolvSolve(const VARIANT* arguments) {
  try {
    CArgCopies args(arguments, 2);
    // Both arguments are read before anything runs: a bad one is refused without a solve.
    bool userFinish = false;
    if (IsPresent(args[0])) {
      if (FAILED(VariantChangeType(&args[0], &args[0], 0, VT_BOOL))) return ErrorResult(E_UNEXPECTED);
      userFinish = args[0].boolVal != VARIANT_FALSE;
    }
    std::optional<CString> showRef;
    if (IsPresent(args[1])) {
      showRef = TextForm(args[1]);
      if (!showRef) return ErrorResult(E_UNEXPECTED);
    }

    // Without the Application (the add-in's COM side not connected) no solve can run, and the
    // empty answer of its macro would read as result 0: a solve that never happened called a success.
    if (!Excel::g_excelApp.GetIDispatch()) return ErrorResult(E_UNEXPECTED);
    CModelAddin& addin = GetModelAddin();
    Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
    if (GetNameNumberA("solver_zym", sheet, 0) != 0) {
      // A model given by formulas: the formulas' model into the hidden names first.
      std::unique_ptr<CMainDlg> own;
      CMainDlg* dialog = addin.GetOpenDialog();
      if (!dialog) {
        own = std::make_unique<CMainDlg>(nullptr);
        dialog = own.get();
      }
      dialog->ReadModelNames(sheet);
      if (!dialog->WriteModelNames()) return ErrorResult(E_UNEXPECTED);
    }
    SetShowRefMacro(CString());
    addin.GetEngineList();
    if (showRef) SetShowRefMacro(*showRef);
    // The ShowRef macro serves this call only: never a later solve or another workbook's.
    struct ForgetShowRef {
      ~ForgetShowRef() { SetShowRefMacro(CString()); }
    } forgetShowRef;
    if (!CheckModelDefined()) return IntResult(kResultNoModel);

    const int32_t lastResult = SolveUnderBeginCheck();
    if (!userFinish) {
      ResultsDialogRequest request;
      request.lastResult = lastResult;
      request.message = GetSolveResultMessage();
      GetEngineReportNames(lastResult, request.reports);
      const ResultsDialogAnswer answer = ShowResultsDialog(request);
      if (answer.ok) FinishChosen(answer, lastResult);
      else RunInExcel(kRestore);
    }
    return IntResult(lastResult);
  } catch (...) {
    return ErrorResult(E_UNEXPECTED);
  }
}

int32_t RunSolvFinish(const VARIANT* arguments) {
  try {
    const int32_t lastResult = GetModelAddin().GetLastResult();
    if (lastResult < 0) return -1;
    CArgCopies args(arguments, kFinishArgCount);
    Excel::CExcelWorksheet sheet = Excel::g_excelApp.GetActiveSheet();
    const bool reportsWanted = GetNameNumber(ModelFormat::Name(kOptRep).c_str(), sheet, 0) != 1;

    std::vector<CString> names;
    std::vector<int32_t> positions;
    const bool byName = IsPresent(args[kReportDesc]);
    const bool byPosition = !byName && IsPresent(args[kReportArray]);
    if (reportsWanted) {
      if (byName && !ReadReportNames(args[kReportDesc], names)) return 4;
      if (byPosition && !ReadReportPositions(args[kReportArray], positions)) return 2;
    }
    bool outline = false;
    if (IsPresent(args[kOutlineReports]) && SUCCEEDED(VariantChangeType(&args[kOutlineReports], &args[kOutlineReports], 0, VT_BOOL)))
      outline = args[kOutlineReports].boolVal != VARIANT_FALSE;

    bool reportsOk = true;
    if (byName || byPosition) {
      try {
        std::vector<CString> skipped;
        reportsOk = WriteRequestedReports(names, positions, outline, lastResult, skipped);
      } catch (...) {
        reportsOk = false;
      }
    }

    // Keep, restore or relax.
    const int32_t reportCode = reportsOk ? 0 : 1;
    if (!IsPresent(args[kKeepFinal])) {
      RunInExcel(kKeep);
      return reportCode;
    }
    const std::optional<int32_t> keep = IntegerForm(args[kKeepFinal]);
    if (!keep) {
      RunInExcel(kKeep);
      return 1;
    }
    if (*keep == kSolveRelaxed) {
      const int32_t code = SolveRelaxed();
      return reportsOk ? code : 1;
    }
    RunInExcel(*keep == kRestoreValues ? kRestore : kKeep);
    return reportCode;
  } catch (...) {
    return -1;
  }
}

int32_t RunSolvFinishDialog(const VARIANT* arguments) {
  try {
    CModelAddin& addin = GetModelAddin();
    const int32_t lastResult = addin.GetLastResult();
    // With no solve there is no result to show (the initial 0 would read "Solver found a
    // solution."): answered as a solve that ended without a result, and no dialog is shown.
    if (lastResult < 0 || !addin.HasLastResult()) return -1;
    try {
      CArgCopies args(arguments, kFinishArgCount);
      ResultsDialogRequest request;
      request.lastResult = lastResult;
      if (IsPresent(args[kOutlineReports])) {
        if (FAILED(VariantChangeType(&args[kOutlineReports], &args[kOutlineReports], 0, VT_BOOL))) return 3;
        request.outline = args[kOutlineReports].boolVal != VARIANT_FALSE;
      }
      if (IsPresent(args[kReportDesc])) {
        if (!ReadReportNames(args[kReportDesc], request.selectedNames)) return 4;
      } else if (IsPresent(args[kReportArray])) {
        std::vector<int32_t> positions;
        if (!ReadReportPositions(args[kReportArray], positions)) return 2;
        for (int32_t k : positions) request.selectedIndices.push_back(k - 1);
      }
      if (IsPresent(args[kKeepFinal])) {
        const std::optional<int32_t> keep = IntegerForm(args[kKeepFinal]);
        if (!keep) return 1;
        if (*keep == kRestoreValues || *keep == kSolveRelaxed) request.choice = static_cast<KeepChoice>(*keep);
      }
      request.offerRelaxed = lastResult == 5 && HasIntegerConstraints();
      if (request.choice == kSolveRelaxed && !request.offerRelaxed) request.choice = kKeepSolution;
      GetEngineReportNames(lastResult, request.reports);
      request.message = GetSolveResultMessage();
      const std::vector<CString> notListed = NotListed(request);

      const ResultsDialogAnswer answer = ShowResultsDialog(request);
      if (answer.ok) ShowNotOffered(notListed);
      if (!answer.ok) {
        RunInExcel(kRestore);
        return 0;
      }
      ResultsDialogAnswer finish = answer;
      if (finish.choice == kSolveRelaxed) finish.choice = kKeepSolution;
      FinishChosen(finish, lastResult);
      if (answer.choice == kSolveRelaxed) return SolveRelaxed();
      return 0;
    } catch (...) {
      return 1;
    }
  } catch (...) {
    return -1;
  }
}

}  // namespace Ambrel::Macro
