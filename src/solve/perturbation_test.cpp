// The perturbation test through the object model, with a guard that writes the kept values back
// (last to first) and recalculates whatever ends the test.
#include "solve/perturbation_test.h"

#include "hostbridge/excel_application.h"
#include "hostbridge/text_helpers.h"
#include "solve/cell_transfer.h"

namespace {

std::wstring ColumnLetters(int32_t column) {
  std::wstring text;
  for (int32_t c = column + 1; c > 0; c = (c - 1) / 26) text.insert(text.begin(), static_cast<wchar_t>(L'A' + (c - 1) % 26));
  return text;
}

std::wstring CellText(int32_t row, int32_t column) { return ColumnLetters(column) + std::to_wstring(row + 1); }

Excel::CExcelWorksheet FindWorksheet(const std::wstring& bookSheet) {
  const BookSheet names = SplitBookSheet(bookSheet);
  Excel::CExcelWorkbook workbook = names.book.empty() ? Excel::g_excelApp.GetActiveWorkbook()
                                                      : Excel::g_excelApp.GetWorkbooks().GetItem(names.book.c_str());
  return workbook.GetWorksheets().GetItem(names.sheet.c_str());
}

// One writable unit: a range of cells without formulas and its kept Value2.
struct KeptRange {
  Excel::CExcelRange range;
  VARIANT kept;
};

class VariableRestorer {
 public:
  ~VariableRestorer() {
    bool wrote = false;
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it) {
      if (it->written) {
        try {
          it->unit.range.PutValue2(it->unit.kept);
          wrote = true;
        } catch (...) {
        }
      }
      VariantClear(&it->unit.kept);
    }
    if (wrote) {
      try {
        Excel::g_excelApp.Calculate();
      } catch (...) {
      }
    }
  }
  void Add(Excel::CExcelRange range) {
    VARIANT kept = range.GetValue2();
    ranges_.push_back(Entry{KeptRange{std::move(range), kept}, false});
  }
  void PerturbAll() {
    for (Entry& e : ranges_) {
      VARIANT changed;
      VariantInit(&changed);
      VariantCopy(&changed, &e.unit.kept);
      AddToVariant(&changed, 1.0);
      e.written = true;  // from here the kept values go back, whatever happens
      try {
        e.unit.range.PutValue2(changed);
      } catch (...) {
        VariantClear(&changed);
        throw;
      }
      VariantClear(&changed);
    }
  }

 private:
  struct Entry {
    KeptRange unit;
    bool written;
  };
  std::vector<Entry> ranges_;
};

// Adds the ranges of one area: the whole area when it holds no formula, else its constant cells.
void AddVariableArea(VariableRestorer& restorer, Excel::CExcelWorksheet& sheet, const XLREF12& a) {
  const std::wstring text = CellText(a.rwFirst, a.colFirst) + L":" + CellText(a.rwLast, a.colLast);
  Excel::CExcelRange whole = sheet.GetRange(text.c_str());
  bool anyFormula = true;
  try {
    anyFormula = whole.GetHasFormula() != FALSE;
  } catch (...) {
  }
  if (!anyFormula) {
    restorer.Add(std::move(whole));
    return;
  }
  for (int32_t r = a.rwFirst; r <= a.rwLast; ++r)
    for (int32_t c = a.colFirst; c <= a.colLast; ++c) {
      Excel::CExcelRange cell = sheet.GetRange(CellText(r, c).c_str());
      if (cell.GetHasFormula() == FALSE) restorer.Add(std::move(cell));
    }
}

}  // namespace

bool BuildRangesFromAreaLists(std::span<const AreaListEntry> variables, std::span<const AreaListEntry> functions,
                              std::span<int32_t> flags) {
  for (int32_t& f : flags) f = 0;
  if (!Excel::g_excelApp.GetIDispatch()) return false;
  struct FunctionRange {
    Excel::CExcelRange range;
    VARIANT kept;
    size_t owner;
  };
  std::vector<FunctionRange> watched;
  auto clearWatched = [&] {
    for (FunctionRange& f : watched) VariantClear(&f.kept);
  };
  try {
    // A recalculation changes formulas only: when the watched cells hold none, none of them can
    // follow the variables, and nothing is kept, written or recalculated.
    bool holdsFormula = false;
    for (size_t i = 0; i < functions.size() && i < flags.size(); ++i) {
      if (functions[i].bookSheet.empty()) continue;
      Excel::CExcelWorksheet sheet = FindWorksheet(functions[i].bookSheet);
      for (const XLREF12& a : functions[i].areas) {
        const std::wstring text = CellText(a.rwFirst, a.colFirst) + L":" + CellText(a.rwLast, a.colLast);
        Excel::CExcelRange range = sheet.GetRange(text.c_str());
        try {
          holdsFormula = holdsFormula || range.GetHasFormula() != FALSE;
        } catch (...) {
          holdsFormula = true;
        }
        VARIANT empty;
        VariantInit(&empty);
        watched.push_back(FunctionRange{std::move(range), empty, i});
      }
    }
    std::vector<Excel::CExcelWorksheet> variableSheets;
    for (const AreaListEntry& v : variables)
      if (!v.bookSheet.empty()) variableSheets.push_back(FindWorksheet(v.bookSheet));
    if (!holdsFormula) return true;
    VariableRestorer restorer;
    size_t next = 0;
    for (const AreaListEntry& v : variables) {
      if (v.bookSheet.empty()) continue;
      for (const XLREF12& a : v.areas) AddVariableArea(restorer, variableSheets[next], a);
      ++next;
    }
    for (FunctionRange& f : watched) f.kept = f.range.GetValue2();
    restorer.PerturbAll();
    Excel::g_excelApp.Calculate();
    std::vector<bool> changed(watched.size(), false);
    for (size_t k = 0; k < watched.size(); ++k) {
      VARIANT now = watched[k].range.GetValue2();
      changed[k] = !VariantEquals(now, watched[k].kept);
      VariantClear(&now);
    }
    // The restorer puts the kept values back (and recalculates) before the flags are set.
    for (size_t k = 0; k < watched.size(); ++k)
      if (changed[k]) flags[watched[k].owner] = 1;
  } catch (...) {
    clearWatched();
    for (int32_t& f : flags) f = 0;
    return false;
  }
  clearWatched();
  return true;
}
