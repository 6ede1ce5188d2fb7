#include "interp/frontend/workbook_scans.h"

#include <oleauto.h>

#include <cwctype>
#include <initializer_list>

#include "interp/frontend/convention_reader.h"
#include "interp/values/error_codes.h"

namespace interp {

void FoundCellRuns::EndCurrent() {
  if (!started_) return;
  started_ = false;
  const int32_t row = current_.lastRow;
  // Joins a pending run that ends on the row above with the same columns.
  for (size_t k = 0; k < pending_.size(); ++k) {
    const Run& p = pending_[k];
    if (p.lastRow + 1 == current_.firstRow && p.firstColumn == current_.firstColumn && p.lastColumn == current_.lastColumn) {
      current_.firstRow = p.firstRow;
      pending_.erase(pending_.begin() + static_cast<ptrdiff_t>(k));
      break;
    }
  }
  // Pending runs that end more than one row above can grow no more.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->lastRow + 1 < row) {
      done_.push_back(*it);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  pending_.push_back(current_);
}

void FoundCellRuns::Add(int32_t row, int32_t column) {
  if (started_ && row == current_.lastRow && column == current_.lastColumn + 1) {
    current_.lastColumn = column;
    return;
  }
  EndCurrent();
  current_ = Run{row, row, column, column};
  started_ = true;
}

std::vector<CellRange> FoundCellRuns::Finish(uint8_t book, uint8_t sheet) {
  EndCurrent();
  done_.insert(done_.end(), pending_.begin(), pending_.end());
  pending_.clear();
  std::vector<CellRange> out;
  for (const Run& r : done_)
    out.push_back(CellRange{book, sheet, r.firstRow, static_cast<int16_t>(r.firstColumn), r.lastRow,
                            static_cast<int16_t>(r.lastColumn)});
  done_.clear();
  return out;
}

namespace {

std::wstring Lower(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& ch : out) ch = static_cast<wchar_t>(std::towlower(ch));
  return out;
}

// An owned VARIANT.
struct Variant {
  VARIANT v;
  Variant() { VariantInit(&v); }
  ~Variant() { VariantClear(&v); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  IDispatch* object() const { return v.vt == VT_DISPATCH ? v.pdispVal : nullptr; }
};

Variant* Long(Variant& out, LONG value) {
  out.v.vt = VT_I4;
  out.v.lVal = value;
  return &out;
}

Variant* Text(Variant& out, std::wstring_view value) {
  out.v.vt = VT_BSTR;
  out.v.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  return &out;
}

Variant* Object(Variant& out, IDispatch* value) {
  out.v.vt = VT_DISPATCH;
  out.v.pdispVal = value;
  if (value) value->AddRef();
  return &out;
}

// One late-bound call, the arguments in source order (COM takes them last first).
bool Invoke(IDispatch* object, const wchar_t* name, WORD kind, std::initializer_list<Variant*> arguments,
            Variant& result) {
  if (!object) return false;
  std::wstring member(name);
  LPOLESTR names = member.data();
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(object->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id))) return false;
  std::vector<VARIANT> args;
  for (auto it = std::rbegin(arguments); it != std::rend(arguments); ++it) {
    if (!*it) return false;
    args.push_back((*it)->v);  // bitwise: the values stay the caller's
  }
  DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  VariantClear(&result.v);
  return SUCCEEDED(object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, &result.v, nullptr, nullptr));
}

bool Get(IDispatch* object, const wchar_t* name, Variant& result, std::initializer_list<Variant*> arguments = {}) {
  return Invoke(object, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, arguments, result);
}

bool GetLong(IDispatch* object, const wchar_t* name, LONG& value) {
  Variant v;
  if (!Get(object, name, v) || FAILED(VariantChangeType(&v.v, &v.v, 0, VT_I4))) return false;
  value = v.v.lVal;
  return true;
}

bool GetText(IDispatch* object, const wchar_t* name, std::wstring& value) {
  Variant v;
  if (!Get(object, name, v) || v.v.vt != VT_BSTR) return false;
  value.assign(v.v.bstrVal ? v.v.bstrVal : L"", v.v.bstrVal ? SysStringLen(v.v.bstrVal) : 0);
  return true;
}

// Worksheet index (1-based) of the active workbook.
bool Worksheet(IDispatch* application, int32_t index, Variant& sheet) {
  Variant book, sheets, at;
  return Get(application, L"ActiveWorkbook", book) && Get(book.object(), L"Worksheets", sheets) &&
         Get(sheets.object(), L"Item", sheet, {Long(at, index)}) && sheet.object();
}

bool IsFormula(std::wstring_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  return i < text.size() && text[i] == L'=';
}

}  // namespace

int32_t CountNamesInFormula(std::wstring_view formula, const std::vector<std::wstring>& names) {
  return IsFormula(formula) ? CountCalls(Lower(formula), names) : 0;
}

WorkbookScanner::~WorkbookScanner() {
  if (names_) names_->Release();
}

bool WorkbookScanner::FindFormulaCells(int32_t sheetIndex, uint8_t sheetNumber, const std::vector<std::wstring>& names,
                                       std::wstring_view searchText, std::vector<CellRange>& out, bool checkSeveral) {
  Variant sheet, used, rows, columns, last, what, lookIn, lookAt, order, found;
  LONG rowCount = 0, columnCount = 0;
  if (!Worksheet(application_, sheetIndex, sheet) || !Get(sheet.object(), L"UsedRange", used) || !used.object() ||
      !Get(used.object(), L"Rows", rows) || !GetLong(rows.object(), L"Count", rowCount) ||
      !Get(used.object(), L"Columns", columns) || !GetLong(columns.object(), L"Count", columnCount))
    return false;
  Variant r, c;
  // From the last used cell on, so that the first cell found is the first in row order.
  if (!Get(used.object(), L"Cells", last, {Long(r, rowCount), Long(c, columnCount)}) || !last.object()) return false;
  if (!Invoke(used.object(), L"Find", DISPATCH_METHOD,
              {Text(what, searchText), &last, Long(lookIn, -4123), Long(lookAt, 2), Long(order, 1)}, found))
    return false;
  std::vector<std::wstring> lowered;
  for (const std::wstring& name : names) lowered.push_back(Lower(name));
  FoundCellRuns runs;
  LONG firstRow = 0, firstColumn = 0;
  for (bool first = true; found.object(); first = false) {
    LONG row = 0, column = 0;
    std::wstring formula;
    if (!GetLong(found.object(), L"Row", row) || !GetLong(found.object(), L"Column", column)) return false;
    if (first) {
      firstRow = row;
      firstColumn = column;
    } else if (row == firstRow && column == firstColumn) {
      break;  // round again
    }
    if (!GetText(found.object(), L"Formula", formula)) return false;
    const int32_t matches = CountNamesInFormula(formula, lowered);
    if (matches > 1 && checkSeveral) {
      const CellRef at{0, sheetNumber, row, static_cast<int16_t>(column)};
      RecordError(context_, kInterpMultiRandomPerFormula, {}, &at);
      return false;
    }
    if (matches > 0) runs.Add(row, column);
    Variant after, next;
    Object(after, found.object());
    if (!Invoke(used.object(), L"FindNext", DISPATCH_METHOD, {&after}, next)) return false;
    std::swap(found.v, next.v);
  }
  const std::vector<CellRange> found_runs = runs.Finish(0, sheetNumber);
  out.insert(out.end(), found_runs.begin(), found_runs.end());
  return true;
}

bool WorkbookScanner::FindFormulaCellsInBook(const std::vector<std::wstring>& names, std::wstring_view searchText,
                                             std::vector<CellRange>& out, bool checkSeveral) {
  Variant book, sheets;
  LONG count = 0;
  if (!Get(application_, L"ActiveWorkbook", book) || !Get(book.object(), L"Worksheets", sheets) ||
      !GetLong(sheets.object(), L"Count", count))
    return false;
  for (int32_t i = 1; i <= count && i <= 255; ++i)
    if (!FindFormulaCells(i, static_cast<uint8_t>(i), names, searchText, out, checkSeveral)) return false;
  return true;
}

bool WorkbookScanner::BeginNameScan() {
  if (names_) names_->Release();
  names_ = nullptr;
  nameCount_ = namePosition_ = 0;
  Variant book, names;
  LONG count = 0;
  if (!Get(application_, L"ActiveWorkbook", book) || !Get(book.object(), L"Names", names) || !names.object() ||
      !GetLong(names.object(), L"Count", count))
    return false;
  names_ = names.object();
  names_->AddRef();
  nameCount_ = count;
  namePosition_ = 1;
  return count > 0;
}

bool WorkbookScanner::NextNameContaining(std::wstring_view text, std::wstring& formula) {
  const std::wstring wanted = Lower(text);
  for (; names_ && namePosition_ >= 1 && namePosition_ <= nameCount_; ++namePosition_) {
    Variant item, at;
    std::wstring name;
    if (!Invoke(names_, L"Item", DISPATCH_METHOD, {Long(at, namePosition_)}, item) ||
        !GetText(item.object(), L"Name", name))
      return false;
    if (Lower(name).find(wanted) == std::wstring::npos) continue;
    if (!GetText(item.object(), L"Value", formula)) return false;
    ++namePosition_;
    return true;
  }
  return false;
}

bool WorkbookScanner::NextFormulaContaining(int32_t sheetIndex, std::wstring_view text, std::wstring& formula) {
  if (formulaSheet_ != sheetIndex) {
    // The used range's formulas, read once per sheet.
    formulas_.clear();
    formulaSheet_ = 0;
    Variant sheet, used, values;
    if (!Worksheet(application_, sheetIndex, sheet) || !Get(sheet.object(), L"UsedRange", used) ||
        !Get(used.object(), L"Formula", values))
      return false;
    if (values.v.vt == VT_BSTR) {
      formulas_.emplace_back(values.v.bstrVal ? values.v.bstrVal : L"");
    } else if (values.v.vt == (VT_ARRAY | VT_VARIANT) && SafeArrayGetDim(values.v.parray) == 2) {
      LONG rowLow = 0, rowHigh = -1, columnLow = 0, columnHigh = -1;
      SafeArrayGetLBound(values.v.parray, 1, &rowLow);
      SafeArrayGetUBound(values.v.parray, 1, &rowHigh);
      SafeArrayGetLBound(values.v.parray, 2, &columnLow);
      SafeArrayGetUBound(values.v.parray, 2, &columnHigh);
      for (LONG i = rowLow; i <= rowHigh; ++i)
        for (LONG j = columnLow; j <= columnHigh; ++j) {
          LONG at[2] = {i, j};
          Variant element;
          if (FAILED(SafeArrayGetElement(values.v.parray, at, &element.v))) return false;
          formulas_.emplace_back(element.v.vt == VT_BSTR && element.v.bstrVal ? element.v.bstrVal : L"");
        }
    } else {
      return false;
    }
    formulaSheet_ = sheetIndex;
    cursor_ = 0;
  }
  const std::wstring wanted = Lower(text);
  while (cursor_ < formulas_.size()) {
    const std::wstring& f = formulas_[cursor_++];
    if (!IsFormula(f)) continue;
    std::wstring lowered = Lower(f);
    if (lowered.find(wanted) == std::wstring::npos) continue;
    formula = std::move(lowered);
    return true;
  }
  return false;
}

}  // namespace interp
