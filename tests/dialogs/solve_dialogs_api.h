// The exports of solve_dialogs_exports.cpp (in options_test_module): Solver Results, the trial
// solution display and SolvFinishDialog with the add-in's wiring and report writers that note what
// they write.
#pragma once

#include <cstdint>

// What Solver Results is given before it opens ("|" separates list items) and what it leaves.
struct SolveDlgResults {
  const wchar_t* message = L"";
  const wchar_t* reports = L"";
  const wchar_t* selectNames = L"";
  const wchar_t* selectPositions = L"";  // 0-based
  int32_t offerRelaxed = 0;
  int32_t reportsEnabled = 1;
  int32_t keep = 1, restore = 0, relaxed = 0;
};
struct SolveDlgOutcome {
  int32_t keep = 0, restore = 0, relaxed = 0;
  int32_t restores = 0;      // how often Cancel's restore ran
  wchar_t chosen[64] = {};   // the 1-based positions handed to the finish, "1;3;"
};

namespace solvedlg {

using InstallProc = void (*)(int32_t failingWriters);
using RemoveProc = void (*)();
using WrittenProc = int32_t (*)(wchar_t* out, int32_t size);  // "Answer;Limits outline;"
using ResultsProc = int32_t (*)(const SolveDlgResults* setup, SolveDlgOutcome* outcome);
using FinishDialogProc = int32_t (*)(const wchar_t* positions);
using TrialProc = int32_t (*)(int32_t reason);
using ShowRefProc = void (*)(const wchar_t* macro);

}  // namespace solvedlg

extern "C" {
void SolveDlg_Install(int32_t failingWriters);
void SolveDlg_Remove();
int32_t SolveDlg_Written(wchar_t* out, int32_t size);
int32_t SolveDlg_Results(const SolveDlgResults* setup, SolveDlgOutcome* outcome);
int32_t SolveDlg_FinishDialog(const wchar_t* positions);
int32_t SolveDlg_Trial(int32_t reason);
void SolveDlg_ShowRef(const wchar_t* macro);
}

// The module's export table entries.
#define SOLVE_DIALOGS_EXPORTS                                                                   \
  {0, "SolveDlg_Install", WIN32_PROC(SolveDlg_Install)}, {0, "SolveDlg_Remove", WIN32_PROC(SolveDlg_Remove)},     \
      {0, "SolveDlg_Written", WIN32_PROC(SolveDlg_Written)}, {0, "SolveDlg_Results", WIN32_PROC(SolveDlg_Results)}, \
      {0, "SolveDlg_FinishDialog", WIN32_PROC(SolveDlg_FinishDialog)},                           \
      {0, "SolveDlg_Trial", WIN32_PROC(SolveDlg_Trial)}, {0, "SolveDlg_ShowRef", WIN32_PROC(SolveDlg_ShowRef)}
