// xlhost solve BOOK: solves the model of the active sheet and keeps the solution (or restores the
// original values with --restore), on the road a macro takes: the add-in's SolvSolve with
// UserFinish true, then SolvFinish with KeepFinal 1 (or 2). Prints "Result N", a tab and the
// add-in's own message for N (SolvResultMessage, read before the finish clears the run's records)
// on the first line, then the objective and the variable cells as the model's names give them,
// tab-separated.
#include <algorithm>
#include <cwctype>
#include <iostream>

#include "commands.h"
#include "host_error.h"
#include "startup_list.h"
#include "value_text.h"

namespace xlhost {

namespace {

enum KeepFinal : int { kKeepSolution = 1, kRestoreOriginal = 2 };

using SolvSolveFn = VARIANT(WINAPI*)(VARIANT userFinish, VARIANT showRef);
using SolvFinishFn = int32_t(WINAPI*)(VARIANT keepFinal, VARIANT reportArray, VARIANT outlineReports,
                                      VARIANT reportDesc);
using SolvResultMessageFn = BSTR(WINAPI*)();

template <class Fn>
Fn AddinExport(Session& session, const char* name, std::wstring* path) {
  FARPROC proc = session.addins().FindExport(name, path);
  if (!proc)
    throw HostError(std::string("no add-in with the export ") + name +
                    " is loaded (give it with --addin PATH or register it)");
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

VARIANT Omitted() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

// The cells of a model name on the sheet (sheet scope first, then workbook scope).
std::vector<sheet::RangeRef> NameCells(sheet::Sheet& sheet, std::wstring_view name) {
  sheet::DefinedName* defined = sheet.workbook().ResolveName(name, &sheet);
  if (!defined) return {};
  return defined->RefersToRange().value_or(std::vector<sheet::RangeRef>{});
}

// solver_adj, then the numbered blocks solver_adj1, solver_adj2, ... in number order.
std::vector<std::wstring> VariableNames(const sheet::Sheet& sheet) {
  std::vector<std::pair<unsigned long, std::wstring>> numbered;
  constexpr std::wstring_view kStem = L"solver_adj";
  for (sheet::DefinedName* n : sheet.workbook().Names()) {
    const std::wstring& name = n->name();
    if ((n->scope() != &sheet && n->scope() != nullptr) || name.size() <= kStem.size()) continue;
    if (sheet::CompareTextNoCase(std::wstring_view(name).substr(0, kStem.size()), kStem) != 0) continue;
    const std::wstring digits = name.substr(kStem.size());
    if (!std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return std::iswdigit(c) != 0; })) continue;
    numbered.emplace_back(std::stoul(digits), name);
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::wstring> names{std::wstring(kStem)};
  for (auto& [number, name] : numbered) names.push_back(name);
  return names;
}

// A model's names may cover far more cells than any engine takes (a whole sheet, say): the first
// cells of a label are printed, then one line with the count of the others.
constexpr int64_t kMaxCellsPrinted = 1000;

// Prints the cells of `areas` under `label`, counting against `printed`; answers the cells left out.
int64_t PrintCells(sheet::Application& app, const char* label, const std::vector<sheet::RangeRef>& areas,
                   int64_t& printed) {
  int64_t omitted = 0;
  for (const sheet::RangeRef& ref : areas) {
    if (!ref.sheet) continue;
    const int64_t shown = std::clamp<int64_t>(kMaxCellsPrinted - printed, 0, ref.area.Count());
    omitted += ref.area.Count() - shown;
    for (int64_t k = 0; k < shown; ++k, ++printed) {
      const int32_t r = ref.area.row1 + int32_t(k / ref.area.Cols()), c = ref.area.col1 + int32_t(k % ref.area.Cols());
      const sheet::RangeRef cell{ref.sheet, sheet::Area::Cell(r, c)};
      std::wstring address = sheet::SheetPrefix({}, ref.sheet->name()) + app.Address({&cell, 1});
      std::cout << label << '\t' << Narrow(address) << '\t' << Narrow(ValueText(app, ref.sheet->GetValue(r, c)))
                << '\n';
    }
  }
  return omitted;
}

void PrintOmitted(const char* label, int64_t omitted) {
  if (omitted > 0) std::cout << label << "\t...\t" << omitted << " more cells\n";
}

}  // namespace

int RunSolveCommand(Session& session, std::span<const std::wstring> args) {
  session.Open(args[0]);
  sheet::Application& app = session.app();
  sheet::Sheet& active = session.activeSheet();
  std::wstring addinPath;
  const auto solve = AddinExport<SolvSolveFn>(session, "SolvSolve", &addinPath);
  const auto finish = AddinExport<SolvFinishFn>(session, "SolvFinish", nullptr);
  const auto resultMessage = AddinExport<SolvResultMessageFn>(session, "SolvResultMessage", nullptr);

  VARIANT userFinish;
  VariantInit(&userFinish);
  userFinish.vt = VT_BOOL;
  userFinish.boolVal = VARIANT_TRUE;
  VARIANT solved = solve(userFinish, Omitted());
  if (solved.vt != VT_INT && solved.vt != VT_I4) {
    VariantClear(&solved);
    std::string why = "the add-in's SolvSolve failed";
    // An XLL given only with --addin is open as an XLL; its COM side, which a solve runs through,
    // connects at start-up once the module is registered.
    if (OfficeAddInsServedBy(addinPath).empty())
      why += " (its COM side is not connected: register it first with xlhost register " + Narrow(addinPath) + ")";
    throw HostError(why);
  }
  const int result = solved.vt == VT_INT ? solved.intVal : static_cast<int>(solved.lVal);
  std::wstring message;
  if (BSTR text = resultMessage()) {
    message.assign(text, SysStringLen(text));
    SysFreeString(text);
  }
  VARIANT keep;
  VariantInit(&keep);
  keep.vt = VT_I4;
  keep.lVal = session.options().restore ? kRestoreOriginal : kKeepSolution;
  const int32_t finished = finish(keep, Omitted(), Omitted(), Omitted());
  if (finished < 0) throw HostError("the add-in's SolvFinish failed (" + std::to_string(finished) + ")");
  sheet::ObjectModel::PumpIdle();
  session.FinishStatusLine();

  std::cout << "Result " << result;
  if (!message.empty()) std::cout << '\t' << Narrow(message);
  std::cout << '\n';
  int64_t printed = 0;
  PrintOmitted("Objective", PrintCells(app, "Objective", NameCells(active, L"solver_opt"), printed));
  printed = 0;
  int64_t omitted = 0;
  for (const std::wstring& name : VariableNames(active))
    omitted += PrintCells(app, "Variable", NameCells(active, name), printed);
  PrintOmitted("Variable", omitted);
  session.SaveIfAsked();
  return kExitOk;
}

}  // namespace xlhost
