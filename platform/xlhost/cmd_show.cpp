// xlhost show BOOK [RANGE...]: recalculates and prints cells, one a line (address, value and
// formula, separated by tabs), then the active sheet's solver_ names with what they refer to.
// Only the cells the sheet stores are visited, never the rectangle between them: a sheet with
// values in A1 and XFD1048576 prints two lines at once.
#include <iostream>

#include "commands.h"
#include "host_error.h"
#include "sheet/xlsx.h"
#include "value_text.h"

namespace xlhost {

namespace {

bool IsModelName(std::wstring_view name) {
  return name.size() > 7 && sheet::CompareTextNoCase(name.substr(0, 7), L"solver_") == 0;
}

void PrintCell(sheet::Application& app, sheet::Sheet& sheet, int32_t row, int32_t col) {
  std::wstring formula;
  if (sheet.HasFormula(row, col) && !sheet::xlsx::IsUnparsedFormula(sheet, row, col, &formula))
    formula = sheet.GetFormulaLocal(row, col);
  std::wstring address = sheet::SheetPrefix({}, sheet.name()) + sheet::ColumnName(col) + std::to_wstring(row + 1);
  std::cout << Narrow(address) << '\t' << Narrow(ValueText(app, sheet.GetValue(row, col))) << '\t' << Narrow(formula)
            << '\n';
}

// A range of at most this many cells prints every cell, blank ones included; a larger one (a
// whole column, say) prints the cells that hold something.
constexpr int64_t kMaxCellsShownWhole = 65536;

}  // namespace

int RunShow(Session& session, std::span<const std::wstring> args) {
  session.Open(args[0]);
  sheet::Application& app = session.app();
  app.CalculateFull();
  sheet::Sheet& active = session.activeSheet();

  std::vector<sheet::RangeRef> areas;
  bool onlyFilled = args.size() == 1;
  if (onlyFilled) {
    if (auto used = active.UsedRange()) areas.push_back({&active, *used});
  } else {
    for (const std::wstring& text : args.subspan(1)) {
      auto refs = app.ResolveReference(text, &active, sheet::RefStyle::A1, true);
      if (!refs) throw UsageError("\"" + Narrow(text) + "\" is not a range of " + Narrow(session.book().name()));
      areas.insert(areas.end(), refs->begin(), refs->end());
    }
  }
  for (const sheet::RangeRef& ref : areas) {
    if (!ref.sheet) continue;
    if (onlyFilled || ref.area.Count() > kMaxCellsShownWhole) {
      for (const sheet::CellPos& p : ref.sheet->FilledCells(ref.area)) PrintCell(app, *ref.sheet, p.row, p.col);
      continue;
    }
    for (int32_t r = ref.area.row1; r <= ref.area.row2; ++r)
      for (int32_t c = ref.area.col1; c <= ref.area.col2; ++c) PrintCell(app, *ref.sheet, r, c);
  }

  bool first = true;
  for (sheet::DefinedName* name : session.book().Names()) {
    if (name->scope() != &active || !IsModelName(name->name())) continue;
    if (first) std::cout << '\n';
    first = false;
    std::cout << Narrow(name->name()) << '\t' << Narrow(name->RefersToLocal()) << '\n';
  }
  session.SaveIfAsked();
  return kExitOk;
}

}  // namespace xlhost
