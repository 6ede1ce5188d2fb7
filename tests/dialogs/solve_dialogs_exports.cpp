// The dialogs that finish a solve, played in options_test_module with the add-in's own wiring
// (InstallDialogSolve): Solver Results finished as the Solve command finishes it or as
// SolvFinishDialog does, the trial solution display, and report writers that note what they are
// asked to write. The module's last result is 0, its engine list the add-in's.
#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/dialog_solve.h"
#include "dialogs/results_dialog.h"
#include "dialogs/trial_display.h"
#include "macroapi/finish_hooks.h"
#include "macroapi/solve_finish.h"
#include "solve/result_records.h"
#include "solve/solve_context.h"
#include "solve_dialogs_api.h"

namespace {

using namespace Ambrel::Macro;

std::wstring g_written;
bool g_failWrites = false;

std::vector<CString> Split(const wchar_t* text) {
  std::vector<CString> parts;
  if (!text || !*text) return parts;
  std::wstring all(text);
  for (size_t start = 0;;) {
    const size_t bar = all.find(L'|', start);
    parts.emplace_back(all.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start).c_str());
    if (bar == std::wstring::npos) break;
    start = bar + 1;
  }
  return parts;
}

int32_t Copy(const std::wstring& text, wchar_t* out, int32_t size) {
  if (!out || size <= 0) return 0;
  wcsncpy(out, text.c_str(), static_cast<size_t>(size - 1));
  out[size - 1] = 0;
  return static_cast<int32_t>(text.size());
}

// The run record of a finished linear solve: its reports for result 0 are Answer, Sensitivity and
// Limits. Keeping or restoring the values ends the solve and frees it, so each finish gets one.
void PutRunRecord() {
  if (SolveContext* context = GetSolveContext()) {
    if (auto* run = static_cast<ReportRecord*>(WriteResultBuffer(*context, 1, sizeof(ReportRecord), ResultBufferKind::ReportRecord))) {
      *run = ReportRecord{};
      run->code1 = 2;  // linear
      run->code2 = 1;  // with limits
    }
  }
}

}  // namespace

extern "C" {

// The add-in's dialog wiring, and writers for every report kind that note "Title[ outline];" (or
// fail every write when `failing`).
void SolveDlg_Install(int32_t failing) {
  InstallDialogSolve();
  g_written.clear();
  g_failWrites = failing != 0;
  for (int k = 0; k <= static_cast<int>(ReportKind::Solutions); ++k)
    SetReportWriter(static_cast<ReportKind>(k), [](const ReportCall& call) {
      if (g_failWrites) return false;
      g_written += std::wstring(ReportTitle(call.kind)) + (call.outline ? L" outline;" : L";");
      return true;
    });
}

void SolveDlg_Remove() {
  for (int k = 0; k <= static_cast<int>(ReportKind::Solutions); ++k) SetReportWriter(static_cast<ReportKind>(k), {});
  RemoveDialogSolve();
  SetShowRefMacro(CString());
  if (SolveContext* context = GetSolveContext()) FreeResultBuffers(*context);
}

int32_t SolveDlg_Written(wchar_t* out, int32_t size) { return Copy(g_written, out, size); }

// Solver Results as the Solve command shows it and finishes it (SolvFinish through its OK).
int32_t SolveDlg_Results(const SolveDlgResults* setup, SolveDlgOutcome* outcome) {
  PutRunRecord();
  CResults results(nullptr);
  results.UpdateResultText(setup->message);
  results.offerRelaxed = setup->offerRelaxed != 0;
  results.reportsEnabled = setup->reportsEnabled != 0;
  results.reportNames = Split(setup->reports);
  results.defaultNames = Split(setup->selectNames);
  for (const CString& p : Split(setup->selectPositions)) results.defaultPositions.push_back(static_cast<int>(wcstol(p.GetString(), nullptr, 10)));
  results.keepSolution = setup->keep;
  results.restoreValues = setup->restore;
  results.solveRelaxed = setup->relaxed;
  int restores = 0;
  SetDialogFinish(results, nullptr);
  auto restore = results.restore;
  results.restore = [&restores, restore] {
    ++restores;
    restore();
  };
  const int32_t modal = static_cast<int32_t>(results.DoModal());
  if (outcome) {
    outcome->keep = results.keepSolution;
    outcome->restore = results.restoreValues;
    outcome->relaxed = results.solveRelaxed;
    outcome->restores = restores;
    std::wstring chosen;
    for (int32_t k : results.chosenReports) chosen += std::to_wstring(k) + L";";
    Copy(chosen, outcome->chosen, static_cast<int32_t>(std::size(outcome->chosen)));
  }
  return modal;
}

// SolvFinishDialog with its report positions ("|"-separated, 1-based; empty: none); its answer.
int32_t SolveDlg_FinishDialog(const wchar_t* positions) {
  PutRunRecord();
  VARIANT arguments[4];
  for (VARIANT& v : arguments) VariantInit(&v);
  const std::vector<CString> chosen = Split(positions);
  SAFEARRAY* array = nullptr;
  if (!chosen.empty()) {
    SAFEARRAYBOUND bound{static_cast<ULONG>(chosen.size()), 0};
    array = SafeArrayCreate(VT_I4, 1, &bound);
    for (LONG i = 0; i < static_cast<LONG>(chosen.size()); ++i) {
      LONG value = static_cast<LONG>(wcstol(chosen[static_cast<size_t>(i)].GetString(), nullptr, 10));
      SafeArrayPutElement(array, &i, &value);
    }
    arguments[1].vt = VT_ARRAY | VT_I4;
    arguments[1].parray = array;
  }
  const int32_t answer = RunSolvFinishDialog(arguments);
  if (array) SafeArrayDestroy(array);
  return answer;
}

// The trial display at a pause of the given reason; its answer.
int32_t SolveDlg_Trial(int32_t reason) { return ShowTrialSolution(reason); }

void SolveDlg_ShowRef(const wchar_t* macro) { SetShowRefMacro(macro ? CString(macro) : CString()); }

}  // extern "C"
