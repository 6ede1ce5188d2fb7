// What finishing a solve hands to layers built elsewhere: the Solver Results dialog (shown after a
// macro solve that does not finish itself, and by SolvFinishDialog), the report writers (called by
// report title), and the name of the caller's macro that the trial display runs at every pause of
// the engine (the ShowRef macro). Each is installed by its layer; until then the finishing step
// behaves as described at each hook.
#pragma once

#include <afx.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Ambrel::Macro {

// ----- the ShowRef macro -----
// Set from a macro solve's ShowRef argument for that solve only; emptied when the call returns.
void SetShowRefMacro(const CString& name);
CString GetShowRefMacro();

// ----- the Solver Results dialog -----
enum KeepChoice : int32_t { kKeepSolution = 1, kRestoreValues = 2, kSolveRelaxed = 3 };

struct ResultsDialogRequest {
  int32_t lastResult = 0;
  CString message;                    // GetSolveResultMessage for lastResult
  std::vector<CString> reports;       // the engine's report titles for lastResult
  KeepChoice choice = kKeepSolution;  // preset choice
  bool outline = false;               // preset outline check box
  bool offerRelaxed = false;          // the third choice is shown
  std::vector<CString> selectedNames;     // preselected reports by title
  std::vector<int32_t> selectedIndices;   // preselected reports by 0-based index
};

struct ResultsDialogAnswer {
  bool ok = true;                     // false: the dialog was cancelled (the solution is kept)
  KeepChoice choice = kKeepSolution;
  bool outline = false;
  std::vector<CString> reports;       // the titles the user chose
};

using ResultsDialog = std::function<ResultsDialogAnswer(const ResultsDialogRequest&)>;
// Installs the dialog (empty: none) and returns the one it replaces. Without a dialog, the request
// is answered as the dialog's default button (OK) answers it: its preset choice, outline flag and
// preselected reports.
ResultsDialog SetResultsDialog(ResultsDialog dialog);
ResultsDialogAnswer ShowResultsDialog(const ResultsDialogRequest& request);

// ----- the report writers -----
// The reports a finish can write, in the order their titles are compared with a requested name.
enum class ReportKind { Answer, Sensitivity, Limits, Scaling, Population, Linearity, Feasibility,
                        FeasibilityBounds, Solutions };

// One report to write: its kind, the outline flag and the writer's extra arguments (Feasibility:
// `first` and `second` as WriteFeasibilityReport takes them; Solutions: `first` the interval flag).
struct ReportCall {
  ReportKind kind = ReportKind::Answer;
  bool outline = false;
  int32_t first = 0, second = 0;
};

// A writer answers whether it wrote its report; a failure may also throw.
using ReportWriter = std::function<bool(const ReportCall&)>;
// Installs the writer of one kind (empty: none) and returns the one it replaces.
ReportWriter SetReportWriter(ReportKind kind, ReportWriter writer);

// The title of a kind ("Answer", "Feasibility-Bounds", ...; the string table's 1800 to 1808).
const wchar_t* ReportTitle(ReportKind kind);
// The kind whose title equals `name` (without case when `ignoreCase`), in the comparison order.
std::optional<ReportKind> ReportKindOf(const CString& name, bool ignoreCase);
// Whether the report runs solves of its own (Limits, Feasibility, Scaling): such reports are written
// after the others, so that they find the final point of the user's solve.
bool ReportRunsSolves(ReportKind kind);

// The reports a built-in engine writes for a request: each requested title that the engine offers
// (compared without case) and each 1-based position in the engine's list, in that order. Titles the
// engine does not offer and positions outside its list are skipped and, when `skipped` is given,
// named there (a position as "#3").
std::vector<ReportCall> SelectReports(const std::vector<CString>& engineReports, const std::vector<CString>& names,
                                      const std::vector<int32_t>& positions, bool outline,
                                      std::vector<CString>* skipped = nullptr);

// Writes the reports in their order, those that run solves last. False when any could not be
// written: no writer installed, a writer that answered false or threw. Every report is tried.
bool WriteReports(std::vector<ReportCall> calls);

}  // namespace Ambrel::Macro
