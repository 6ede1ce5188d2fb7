// The hooks of finishing a solve (see finish_hooks.h).
#include "macroapi/finish_hooks.h"

#include <algorithm>
#include <array>
#include <cwchar>

namespace Ambrel::Macro {
namespace {

// Routes the follow-up steps of a solve through replaceable hooks and turns a report request into
// written reports. SelectReports matches requested titles and list positions against the engine's
// own list and yields ReportCall records. WriteReports takes such records, reorders them and hands
// each to the writer stored for its kind. The hooks are kept in the globals below until a setter
// replaces them.
CString g_showRef;
ResultsDialog g_resultsDialog;
std::array<ReportWriter, 9> g_writers;

// Indexed by the numeric value of ReportKind, so the entries must stay in the order of that enum,
// just as g_writers needs one slot for each kind.
constexpr const wchar_t* kTitles[] = {L"Answer",     L"Sensitivity", L"Limits",
                                      L"Scaling",    L"Population",  L"Linearity",
                                      L"Feasibility", L"Feasibility-Bounds", L"Solutions"};

}  // namespace

void SetShowRefMacro(const CString& name) { g_showRef = name; }
CString GetShowRefMacro() { return g_showRef; }

ResultsDialog SetResultsDialog(ResultsDialog dialog) {
  ResultsDialog previous = std::move(g_resultsDialog);
  g_resultsDialog = std::move(dialog);
  return previous;
}

ResultsDialogAnswer ShowResultsDialog(const ResultsDialogRequest& request) {
  if (g_resultsDialog) return g_resultsDialog(request);
  ResultsDialogAnswer answer;
  answer.ok = true;
  answer.choice = request.choice;
  answer.outline = request.outline;
  // Names are answered before indices, and a report preselected both ways is listed twice. The
  // engine's spelling of the title is stored, not the requested one.
  for (const CString& name : request.selectedNames)
    for (const CString& report : request.reports)
      if (report.CompareNoCase(name) == 0) answer.reports.push_back(report);
  // These indices start at 0, unlike the positions of SelectReports: with three reports, 2 picks
  // the last one and 3 is dropped.
  for (int32_t index : request.selectedIndices)
    if (index >= 0 && index < static_cast<int32_t>(request.reports.size()))
      answer.reports.push_back(request.reports[static_cast<size_t>(index)]);
  return answer;
}

ReportWriter SetReportWriter(ReportKind kind, ReportWriter writer) {
  ReportWriter& slot = g_writers[static_cast<size_t>(kind)];
  ReportWriter previous = std::move(slot);
  slot = std::move(writer);
  return previous;
}

const wchar_t* ReportTitle(ReportKind kind) { return kTitles[static_cast<size_t>(kind)]; }

std::optional<ReportKind> ReportKindOf(const CString& name, bool ignoreCase) {
  for (size_t k = 0; k < std::size(kTitles); ++k) {
    const bool same = ignoreCase ? name.CompareNoCase(kTitles[k]) == 0 : name.Compare(kTitles[k]) == 0;
    if (same) return static_cast<ReportKind>(k);
  }
  return std::nullopt;
}

bool ReportRunsSolves(ReportKind kind) {
  return kind == ReportKind::Limits || kind == ReportKind::Feasibility || kind == ReportKind::FeasibilityBounds ||
         kind == ReportKind::Scaling;
}

namespace {

// Feasibility-Bounds has no call of its own kind: it goes to the Feasibility writer with first 0
// instead of 1.
ReportCall CallFor(ReportKind kind, bool outline) {
  switch (kind) {
    case ReportKind::Feasibility: return {kind, outline, 1, 1};
    case ReportKind::FeasibilityBounds: return {ReportKind::Feasibility, outline, 0, 1};
    default: return {kind, outline, 0, 0};  // Solutions: no interval engine is built in
  }
}

}  // namespace

std::vector<ReportCall> SelectReports(const std::vector<CString>& engineReports, const std::vector<CString>& names,
                                      const std::vector<int32_t>& positions, bool outline,
                                      std::vector<CString>* skipped) {
  std::vector<ReportCall> calls;
  const auto skip = [&](const CString& what) {
    if (skipped) skipped->push_back(what);
  };
  for (const CString& name : names) {
    bool offered = false;
    for (const CString& report : engineReports) offered = offered || report.CompareNoCase(name) == 0;
    // A title must be offered by the engine and also be found in kTitles; failing either, it is
    // skipped under the requested spelling.
    const std::optional<ReportKind> kind = offered ? ReportKindOf(name, true) : std::nullopt;
    if (kind) calls.push_back(CallFor(*kind, outline));
    else skip(name);
  }
  for (int32_t k : positions) {
    const bool listed = k >= 1 && k <= static_cast<int32_t>(engineReports.size());
    const std::optional<ReportKind> kind =
        listed ? ReportKindOf(engineReports[static_cast<size_t>(k - 1)], false) : std::nullopt;
    if (kind) {
      calls.push_back(CallFor(*kind, outline));
    } else {
      CString position;
      position.Format(L"#%d", k);
      skip(position);
    }
  }
  return calls;
}

bool WriteReports(std::vector<ReportCall> calls) {
  // The stable partition keeps the requested order within both groups: Limits, Answer, Scaling,
  // Sensitivity becomes Answer, Sensitivity, Limits, Scaling.
  std::stable_partition(calls.begin(), calls.end(), [](const ReportCall& c) { return !ReportRunsSolves(c.kind); });
  bool all = true;
  for (const ReportCall& call : calls) {
    const ReportWriter& writer = g_writers[static_cast<size_t>(call.kind)];
    // Caught for each report, so that a writer that throws does not stop those after it.
    try {
      if (!writer || !writer(call)) all = false;
    } catch (...) {
      all = false;
    }
  }
  return all;
}

}  // namespace Ambrel::Macro
