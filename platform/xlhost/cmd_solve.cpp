// xlhost solve BOOK: solves the model of the active sheet and keeps the solution (or restores the
// original values with --restore). For now the road is the add-in's own: its export Solve is run
// through CALL with action 0 and then action 1 (or 2), as the add-in's RunInExcel does it. Prints
// "Result N", a tab and the add-in's message for N (when its string table has one) on the first
// line, then the objective and the variable cells as the model's names give them, tab-separated.
#include <algorithm>
#include <cwctype>
#include <iostream>

#include "commands.h"
#include "host_error.h"
#include "result_message.h"
#include "sheet/locale_data.h"
#include "sheet/xlm.h"
#include "value_text.h"

namespace xlhost {

namespace {

enum SolveAction : int { kSolve = 0, kKeepSolution = 1, kRestoreOriginal = 2 };

// Screen updating off and calculation manual for one call; both come back, screen updating first.
class MacroCallGuard {
 public:
  explicit MacroCallGuard(sheet::Application& app)
      : app_(app), screenUpdating_(app.screenUpdating), calculation_(app.calculation()) {
    app_.screenUpdating = false;
    app_.SetCalculation(sheet::CalculationMode::Manual);
  }
  ~MacroCallGuard() {
    app_.screenUpdating = screenUpdating_;
    app_.SetCalculation(calculation_);
  }
  MacroCallGuard(const MacroCallGuard&) = delete;
  MacroCallGuard& operator=(const MacroCallGuard&) = delete;

 private:
  sheet::Application& app_;
  bool screenUpdating_;
  sheet::CalculationMode calculation_;
};

// CALL("path","Solve","JE",action) in the user's language and list separator, evaluated in the
// macro context; the result code of Solve.
int RunSolve(sheet::Application& app, const std::wstring& addinPath, int action) {
  MacroCallGuard guard(app);
  std::wstring call(sheet::LocalFunctionName(app.international.language, L"CALL"));
  if (call.empty()) call = L"CALL";
  const wchar_t sep = app.international.listSeparator;
  const std::wstring text = call + L"(\"" + addinPath + L"\"" + sep + L"\"Solve\"" + sep + L" \"JE\"" + sep + L" " +
                            std::to_wstring(action) + L")";
  const sheet::Value result = sheet::ExecuteExcel4Macro(app, text);
  if (!result.IsNumber())
    throw HostError("the add-in's Solve could not be run (action " + std::to_string(action) + "): " +
                    Narrow(ValueText(app, result)));
  return static_cast<int>(result.number());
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
  if (!session.addins().FindExport("Solve", &addinPath))
    throw HostError("no add-in with a Solve export is loaded (give it with --addin PATH or register it)");

  const int result = RunSolve(app, addinPath, kSolve);
  RunSolve(app, addinPath, session.options().restore ? kRestoreOriginal : kKeepSolution);
  sheet::ObjectModel::PumpIdle();
  session.FinishStatusLine();

  std::cout << "Result " << result;
  const std::wstring message = ResultMessage(GetModuleHandleW(addinPath.c_str()), result);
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
