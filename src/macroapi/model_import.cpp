// The What's Best model import (see model_import.h). Everything is read and checked before anything
// is written: the names go in one batch first, then the cells whose left-hand side was a calculation
// receive it as their formula. A failure of either write puts back the names and cells it changed,
// so a refused import leaves the workbook as it was.
#include "macroapi/model_import.h"

#include <string>
#include <vector>

#include "hostbridge/com_exception.h"
#include "hostbridge/excel_args.h"
#include "hostbridge/excel_names.h"
#include "model/formula_parser.h"
#include "model/model_addin.h"
#include "modelformat/names_updater.h"

namespace Ambrel::Macro {
namespace {

constexpr const wchar_t* kFailureText = L"What's Best model contains inconsistencies and cannot be loaded.";
constexpr const wchar_t* kAdjustableStyle = L"Adjustable";

// A WB cell whose left-hand side was a calculation: the cell takes that calculation as its formula.
struct CFormulaEntry {
  CString address;
  CString formula;  // without its "="
};

// A name as it stood before the import wrote it.
struct NameBefore {
  CString name;
  bool existed = false;
  CString refersTo;
};

// A cell as it stood before the import wrote its formula.
struct CellBefore {
  Excel::CExcelRange cell;
  CString formula;
};

Excel::CComException ImportFailure() { return Excel::CComException(E_FAIL, kFailureText, nullptr, nullptr, 0); }

CString WithoutQuotes(CString text) {
  text.Remove(L'"');
  return text;
}

// The text with its references made absolute A1 references; the text itself when the spreadsheet
// gives no text back.
CString AbsoluteReferences(const CString& text) {
  VARIANT converted = Excel::g_excelApp.ConvertFormula(text.GetString(), Excel::xlA1, Excel::xlA1);
  CString out = text;
  if (converted.vt == VT_BSTR && converted.bstrVal) out = converted.bstrVal;
  VariantClear(&converted);
  return out;
}

// Whether the cell holds a formula calling WB (any case, any sheet or book prefix).
bool IsWbFormulaCell(Excel::CExcelRange& cell, CFormulaParser& parser) {
  if (!cell.GetHasFormula()) return false;
  const CString formula = cell.GetFormula();
  return parser.Parse(formula.GetString(), false) && parser.name.CompareNoCase(L"wb") == 0;
}

bool HasErrorValue(Excel::CExcelRange& cell) {
  VARIANT value = cell.GetValue2();
  const bool error = (value.vt & VT_TYPEMASK) == VT_ERROR;
  VariantClear(&value);
  return error;
}

// The RefersTo text of a workbook name; none when the name is missing.
bool WorkbookNameText(Excel::CExcelNameCollection& names, const wchar_t* name, CString& text) {
  Excel::CExcelName item;
  if (!names.TryGetItem(name, item)) return false;
  text = item.GetRefersTo();
  return true;
}

// Hidden names of a sheet queued for writing, with what they held before.
class NameWriter {
 public:
  explicit NameWriter(const Excel::CExcelWorksheet& sheet) : m_sheet(sheet), m_updater(sheet, 0) {}

  void Text(const CString& name, const CString& text) {
    Remember(name);
    m_updater.AddText(name.GetString(), text.GetString());
  }
  void Int(const CString& name, int32_t value) {
    Remember(name);
    m_updater.AddInt(name.GetString(), value);
  }
  void Double(const CString& name, double value) {
    Remember(name);
    m_updater.AddDouble(name.GetString(), value);
  }
  void Range(const CString& name, const Excel::CExcelRange& range) {
    Remember(name);
    m_updater.AddRange(name.GetString(), range);
  }

  // Writes the queue; on a refusal puts the names back and throws.
  void Flush() {
    bool written = false;
    try {
      written = m_updater.FlushNames();
    } catch (Excel::CComException&) {
      m_updater.DiscardQueue();
      throw;
    }
    if (!written) {
      Restore();
      throw ImportFailure();
    }
  }

  // Puts every remembered name back as it was (best effort: this runs on a failure already).
  void Restore() {
    CExcelNamesUpdater undo(m_sheet, 0);
    for (const NameBefore& before : m_before) {
      try {
        if (before.existed)
          undo.AddText(before.name.GetString(), before.refersTo.GetString());
        else
          undo.QueueDeleteName(before.name.GetString());
      } catch (Excel::CComException&) {
      }
    }
    try {
      undo.FlushNames();
    } catch (Excel::CComException&) {
    }
  }

 private:
  void Remember(const CString& name) {
    for (const NameBefore& before : m_before)
      if (before.name.CompareNoCase(name) == 0) return;
    NameBefore before{name, false, CString()};
    Excel::CExcelNameCollection names = Excel::CExcelWorksheet(m_sheet).GetNames();
    Excel::CExcelName item;
    if (names.TryGetItem(name.GetString(), item)) {
      before.existed = true;
      before.refersTo = item.GetRefersTo();
    }
    m_before.push_back(before);
  }

  Excel::CExcelWorksheet m_sheet;
  CExcelNamesUpdater m_updater;
  std::vector<NameBefore> m_before;
};

CString Numbered(const wchar_t* base, int number) {
  CString name;
  name.Format(L"%s%d", base, number);
  return name;
}

// Block names: the first block has the bare names, the next ones the numbers from 1.
CString BlockName(const wchar_t* base, int block) { return block == 0 ? CString(base) : Numbered(base, block); }

// Reads the workbook's What's Best model and queues its names; the cells to receive a formula go
// to `formulas`. Throws on anything that makes the model unusable.
void QueueModel(Excel::CExcelWorkbook& book, NameWriter& writer, std::vector<CFormulaEntry>& formulas) {
  Excel::CExcelWorksheetCollection sheets = book.GetWorksheets();
  const LONG sheetCount = sheets.GetCount();
  for (LONG index = sheetCount; index >= 1; --index) {
    try {
      Excel::CExcelWorksheet sheet = sheets.GetItemByIndex(static_cast<int>(index));
      sheet.GetRangeA("A1").Select();
    } catch (Excel::CComException&) {
    }
  }

  Excel::CExcelNameCollection bookNames = book.GetNames();
  CString objective;
  if (WorkbookNameText(bookNames, L"WBMin", objective)) {
    writer.Text(L"solver_opt", objective);
    writer.Int(L"solver_typ", 2);
  } else if (WorkbookNameText(bookNames, L"WBMax", objective)) {
    writer.Text(L"solver_opt", objective);
    writer.Int(L"solver_typ", 1);
  }

  int constraint = 0;
  CFormulaParser parser;
  for (LONG index = sheetCount; index >= 1; --index) {
    Excel::CExcelWorksheet sheet = sheets.GetItemByIndex(static_cast<int>(index));
    ForEachFoundCell(sheet, L"WB*", Excel::xlFormulas, [&](Excel::CExcelRange& cell) {
      if (!IsWbFormulaCell(cell, parser)) return;
      CString lhs = WithoutQuotes(parser.GetArg(0));
      const CString relationText = WithoutQuotes(parser.GetArg(1));
      CString rhs = WithoutQuotes(parser.GetArg(2));
      // Only the three comparisons have a meaning in the model; anything else makes the
      // model unusable rather than a constraint no engine reads.
      int relation = 0;
      if (relationText == L"<=") relation = 1;
      else if (relationText == L"=") relation = 2;
      else if (relationText == L">=") relation = 3;
      if (relation == 0) throw ImportFailure();
      ++constraint;
      const CString lhsName = Numbered(L"solver_lhs", constraint);
      if (IsRangeReference(lhs)) {
        writer.Text(lhsName, L"=" + AbsoluteReferences(lhs));
      } else if (IsCalculatedText(lhs)) {
        formulas.push_back({cell.GetExternalAddress(), AbsoluteReferences(lhs)});
        writer.Range(lhsName, cell);
      } else {
        writer.Text(lhsName, L"=" + lhs);
      }
      writer.Int(Numbered(L"solver_rel", constraint), relation);
      if (IsRangeReference(rhs)) rhs = AbsoluteReferences(rhs);
      writer.Text(Numbered(L"solver_rhs", constraint), L"=" + rhs);
      writer.Text(Numbered(L"solver_con", constraint), L" ");
      writer.Int(Numbered(L"solver_cir", constraint), 1);
    });
  }
  writer.Int(L"solver_num", constraint);

  // The Adjustable cells of each sheet, as one union per sheet.
  std::vector<Excel::CExcelRange> unions;
  for (LONG index = sheetCount; index >= 1; --index) {
    Excel::CExcelWorksheet sheet = sheets.GetItemByIndex(static_cast<int>(index));
    Excel::CExcelRange adjustable;
    ForEachFoundCell(sheet, L"*", Excel::xlValues, [&](Excel::CExcelRange& cell) {
      if (cell.GetStyle().GetName() != kAdjustableStyle) return;
      adjustable = adjustable.GetIDispatch() ? Excel::g_excelApp.Union(adjustable, cell) : cell;
    });
    if (adjustable.GetIDispatch()) unions.push_back(adjustable);
  }
  int block = 0;
  for (Excel::CExcelRange& cells : unions) {
    Excel::CExcelRange areas = cells.GetAreas();
    const LONG count = areas.GetCount();
    for (LONG a = 1; a <= count; ++a) {
      writer.Range(BlockName(L"solver_adj", block), areas.GetItem(static_cast<int>(a)));
      writer.Text(BlockName(L"solver_var", block), L" ");
      writer.Int(BlockName(L"solver_vir", block), 1);
      ++block;
    }
  }
  writer.Int(L"solver_eng", 1);
  writer.Double(L"solver_ver", 7.0);
}

// Gives each entry's cell its formula; on a refusal puts back the cells already written and throws.
void WriteFormulas(const std::vector<CFormulaEntry>& formulas) {
  std::vector<CellBefore> written;
  try {
    for (const CFormulaEntry& entry : formulas) {
      Excel::CExcelRange cell = Excel::g_excelApp.GetRange(entry.address.GetString());
      CellBefore before{cell, cell.GetFormula()};
      cell.PutFormulaW((L"=" + entry.formula).GetString());
      written.push_back(before);
    }
  } catch (Excel::CComException&) {
    for (auto it = written.rbegin(); it != written.rend(); ++it) {
      try {
        it->cell.PutFormulaW(it->formula.GetString());
      } catch (Excel::CComException&) {
      }
    }
    throw;
  }
}

}  // namespace

void ForEachFoundCell(Excel::CExcelWorksheet& sheet, const wchar_t* what, LONG lookIn,
                      const std::function<void(Excel::CExcelRange&)>& visit) {
  Excel::CExcelRange cells = sheet.GetRows();
  Excel::CExcelRange first = cells.GetItem(1);
  // Any part of a cell's text: a formula starts with "=", so the pattern cannot match it whole.
  Excel::CExcelRange hit = cells.Find(what, first, lookIn, Excel::xlPart);
  if (!hit.GetIDispatch()) return;
  const CString firstAddress = hit.GetExternalAddress();
  while (hit.GetIDispatch()) {
    visit(hit);
    hit = cells.FindNext(hit);
    if (!hit.GetIDispatch() || hit.GetExternalAddress() == firstAddress) break;
  }
}

bool IsRangeReference(const CString& text) {
  if (text.IsEmpty()) return false;
  try {
    Excel::CExcelRange range = Excel::g_excelApp.GetRange(text.GetString());
    return range.GetIDispatch() != nullptr;
  } catch (Excel::CComException&) {
    return false;
  }
}

bool IsCalculatedText(const CString& text) {
  VARIANT value = Excel::g_excelApp.Evaluate(Excel::CArg::Text(text.GetString()).Get());
  if ((value.vt & VT_TYPEMASK) == VT_ERROR) {
    VariantClear(&value);
    throw ImportFailure();
  }
  const HRESULT converted = VariantChangeType(&value, &value, 0, VT_BSTR);
  if (FAILED(converted)) {
    VariantClear(&value);
    throw Excel::CComException(converted);
  }
  const CString shown = value.bstrVal ? CString(value.bstrVal) : CString();
  VariantClear(&value);
  return shown != text;
}

bool IsWhatsBestModel() {
  Excel::CExcelWorksheet active = Excel::g_excelApp.GetActiveSheet();
  Excel::CExcelNameCollection sheetNames = active.GetNames();
  Excel::CExcelName adjustable;
  if (sheetNames.TryGetItem(L"solver_adj", adjustable)) {
    try {
      adjustable.GetRefersToLocal();
      return false;
    } catch (Excel::CComException&) {
    }
  }
  Excel::CExcelWorkbook book = Excel::g_excelApp.GetActiveWorkbook();
  Excel::CExcelNameCollection bookNames = book.GetNames();
  Excel::CExcelName objective;
  if (bookNames.TryGetItem(L"WBMin", objective) || bookNames.TryGetItem(L"WBMax", objective)) return true;
  Excel::CExcelWorksheetCollection sheets = book.GetWorksheets();
  CFormulaParser parser;
  bool found = false;
  for (LONG index = sheets.GetCount(); index >= 1 && !found; --index) {
    Excel::CExcelWorksheet sheet = sheets.GetItemByIndex(static_cast<int>(index));
    ForEachFoundCell(sheet, L"WB*", Excel::xlFormulas, [&](Excel::CExcelRange& cell) {
      if (!found && !HasErrorValue(cell) && IsWbFormulaCell(cell, parser)) found = true;
    });
  }
  return found;
}

int ImportWhatsBestModel(bool showMessage) {
  try {
    Excel::CExcelWorksheet target = Excel::g_excelApp.GetActiveSheet();
    Excel::CExcelWorkbook book = Excel::g_excelApp.GetActiveWorkbook();
    NameWriter writer(target);
    std::vector<CFormulaEntry> formulas;
    QueueModel(book, writer, formulas);
    writer.Flush();
    try {
      WriteFormulas(formulas);
    } catch (...) {
      writer.Restore();
      throw;
    }
    return 0;
  } catch (...) {
    if (showMessage) ::MessageBoxW(nullptr, kFailureText, ModelCaption().GetString(), MB_OK | MB_ICONERROR);
    return 1;
  }
}

}  // namespace Ambrel::Macro
