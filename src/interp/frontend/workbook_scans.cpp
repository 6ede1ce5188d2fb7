/*
 * Searches open workbooks through late-bound COM calls: cells by formula text or by style, defined
 * names, and the ranges that reference texts stand for. The calls pass through Invoke, Get and
 * Put, with Variant owning what comes back; ForEachFound drives the spreadsheet's own search, and
 * FoundCellRuns joins the hits into rectangles. WorkbookScanner keeps state between calls: the
 * name list that BeginNameScan opens for NextNameContaining, and the formulas of one sheet for
 * NextFormulaContaining. ScanConventionSource answers similar questions about the active workbook
 * and hands reference texts to its scanner. A refused call generally ends the work with false, not
 * with an exception.
 */
#include "interp/frontend/workbook_scans.h"

#include <oleauto.h>

#include <cwctype>
#include <initializer_list>

#include "interp/frontend/convention_reader.h"
#include "interp/frontend/workbook_reader.h"
#include "interp/values/error_codes.h"

namespace interp {

// Closes the open run of one row and tries to grow a rectangle downwards: with c3:d3 pending, a
// current c4:d4 becomes c3:d4 and takes its place. Only runs with exactly the same columns join.
// Cells must arrive row by row, since runs left behind by more than a row are retired here.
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
    // When a run on row 5 closes, a pending run ending on row 3 is finished (3 + 1 < 5), while one
    // ending on row 4 stays, because a later run of row 5 may still continue it.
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
  // Only the cell directly to the right extends the run. A gap, a new row or the same cell again
  // closes it and starts another.
  if (started_ && row == current_.lastRow && column == current_.lastColumn + 1) {
    current_.lastColumn = column;
    return;
  }
  EndCurrent();
  current_ = Run{row, row, column, column};
  started_ = true;
}

// Closes the last run first, as Add leaves it open, and empties the collector so that it can be
// used again. Retired rectangles come before those still pending, so the result is not strictly in
// row order.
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

// Works character by character, so the result has the length of the text and positions found in
// one hold in the other.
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
  // The pointer is borrowed: it is valid only while this Variant keeps its value. Anything but an
  // object gives null, which Invoke and Put turn into false, so calls can be chained without a
  // test after each.
  IDispatch* object() const { return v.vt == VT_DISPATCH ? v.pdispVal : nullptr; }
};

// Like the other makers of arguments, this overwrites out without clearing it, so out must be
// fresh and own nothing. It returns out's address so that it can stand directly in an argument
// list.
Variant* Long(Variant& out, LONG value) {
  out.v.vt = VT_I4;
  out.v.lVal = value;
  return &out;
}

// The string is allocated here and freed by the Variant's destructor. The length is passed on, so
// the view needs no terminating zero.
Variant* Text(Variant& out, std::wstring_view value) {
  out.v.vt = VT_BSTR;
  out.v.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  return &out;
}

Variant* Object(Variant& out, IDispatch* value) {
  out.v.vt = VT_DISPATCH;
  out.v.pdispVal = value;
  // The Variant releases the object when it is cleared, so it needs a reference of its own beside
  // the caller's.
  if (value) value->AddRef();
  return &out;
}

// One late-bound call, the arguments in source order (COM takes them last first).
bool Invoke(IDispatch* object, const wchar_t* name, WORD kind, std::initializer_list<Variant*> arguments,
            Variant& result) {
  if (!object) return false;
  // GetIDsOfNames takes a pointer to writable text, hence the copy of the name.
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
  // Frees what an earlier call left in result. Since the arguments were copied bitwise, result
  // must not be one of them: its copy would then point at freed contents.
  VariantClear(&result.v);
  return SUCCEEDED(object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, &result.v, nullptr, nullptr));
}

// Asks for property and method at once, because a late-bound member that takes arguments, such as
// Item or Range, may be offered as either.
bool Get(IDispatch* object, const wchar_t* name, Variant& result, std::initializer_list<Variant*> arguments = {}) {
  return Invoke(object, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, arguments, result);
}

bool GetLong(IDispatch* object, const wchar_t* name, LONG& value) {
  Variant v;
  // Converts in place, so a count delivered as another numeric type is accepted too. On failure
  // value keeps what the caller put there.
  if (!Get(object, name, v) || FAILED(VariantChangeType(&v.v, &v.v, 0, VT_I4))) return false;
  value = v.v.lVal;
  return true;
}

bool GetText(IDispatch* object, const wchar_t* name, std::wstring& value) {
  Variant v;
  if (!Get(object, name, v) || v.v.vt != VT_BSTR) return false;
  // The length comes from the string itself, so embedded zeros survive; a null BSTR is an empty
  // text.
  value.assign(v.v.bstrVal ? v.v.bstrVal : L"", v.v.bstrVal ? SysStringLen(v.v.bstrVal) : 0);
  return true;
}

// Worksheet index (1-based) of the active workbook.
bool Worksheet(IDispatch* application, int32_t index, Variant& sheet) {
  Variant book, sheets, at;
  return Get(application, L"ActiveWorkbook", book) && Get(book.object(), L"Worksheets", sheets) &&
         Get(sheets.object(), L"Item", sheet, {Long(at, index)}) && sheet.object();
}

Variant* Bool(Variant& out, bool value) {
  out.v.vt = VT_BOOL;
  out.v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return &out;
}

// An optional parameter left out, as COM passes it.
Variant* Missing(Variant& out) {
  out.v.vt = VT_ERROR;
  out.v.scode = DISP_E_PARAMNOTFOUND;
  return &out;
}

// A property put: the value travels as the named argument DISPID_PROPERTYPUT.
bool Put(IDispatch* object, const wchar_t* name, Variant& value) {
  if (!object) return false;
  std::wstring member(name);
  LPOLESTR names = member.data();
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(object->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id))) return false;
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value.v, &put, 1, 1};
  return SUCCEEDED(object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                                  nullptr));
}

bool GetBool(IDispatch* object, const wchar_t* name, bool& value) {
  Variant v;
  if (!Get(object, name, v) || v.v.vt != VT_BOOL) return false;
  value = v.v.boolVal != 0;
  return true;
}

// Book 0 is the active workbook, others their position in Workbooks.
bool Book(IDispatch* application, int32_t number, Variant& book) {
  if (number == 0) return Get(application, L"ActiveWorkbook", book) && book.object();
  Variant books, at;
  return Get(application, L"Workbooks", books) && Get(books.object(), L"Item", book, {Long(at, number)}) &&
         book.object();
}

// Sheet index (1-based position in Sheets) of a workbook.
bool SheetOf(IDispatch* book, int32_t index, Variant& sheet) {
  Variant sheets, at;
  return Get(book, L"Sheets", sheets) && Get(sheets.object(), L"Item", sheet, {Long(at, index)}) && sheet.object();
}

// Lower-case A1 cells, "$" allowed: "a1" or "b2:c4", ended by the text or character 127.
bool ParseCells(std::wstring_view cells, int32_t& row1, int32_t& column1, int32_t& row2, int32_t& column2) {
  // Reads one corner and cuts it off the front of cells, so that the second call starts where the
  // first stopped. The limits on letters and digits keep the sums small: "xfd" gives 24 * 676 + 6
  // * 26 + 4 = 16384, the last column allowed, and a fourth letter is left over and fails the
  // digit test. Upper-case letters are not accepted.
  auto corner = [&](int32_t& row, int32_t& column) {
    size_t i = 0;
    if (i < cells.size() && cells[i] == L'$') ++i;
    int64_t c = 0;
    size_t letters = 0;
    for (; i < cells.size() && cells[i] >= L'a' && cells[i] <= L'z' && letters < 3; ++i, ++letters)
      c = c * 26 + (cells[i] - L'a' + 1);
    if (letters == 0 || c > 16384) return false;
    if (i < cells.size() && cells[i] == L'$') ++i;
    int64_t r = 0;
    size_t digits = 0;
    for (; i < cells.size() && cells[i] >= L'0' && cells[i] <= L'9' && digits < 8; ++i, ++digits)
      r = r * 10 + (cells[i] - L'0');
    if (digits == 0 || r < 1 || r > 1048576) return false;
    row = static_cast<int32_t>(r);
    column = static_cast<int32_t>(c);
    cells.remove_prefix(i);
    return true;
  };
  if (!corner(row1, column1)) return false;
  row2 = row1;
  column2 = column1;
  if (!cells.empty() && cells.front() == L':') {
    cells.remove_prefix(1);
    if (!corner(row2, column2)) return false;
  }
  // Corners in the wrong order ("c4:b2") are refused, not swapped. On false the outputs may
  // already hold the first corner.
  return (cells.empty() || cells.front() == 127) && row2 >= row1 && column2 >= column1;
}

// An address of whole columns ("$a:$b") or whole rows ("$2:$3") written with both corners.
std::wstring WholeLinesAsCells(std::wstring address) {
  // ParseCells needs a row and a column in each corner, so the absent one is filled in: "$a:$b"
  // becomes "$a1:$b1048576" and "$2:$3" becomes "a$2:xfd$3". The letters must already be
  // lower-case. An address with both, such as "$a$1:$b$2", passes neither test and is returned
  // unchanged.
  const size_t colon = address.find(L':');
  if (colon == std::wstring::npos) return address;
  auto all = [&](size_t from, size_t to, bool letters) {
    for (size_t i = from; i < to; ++i)
      if (address[i] != L'$' && (letters ? !(address[i] >= L'a' && address[i] <= L'z') : !std::iswdigit(address[i])))
        return false;
    return to > from;
  };
  const std::wstring first = address.substr(0, colon), second = address.substr(colon + 1);
  if (all(0, colon, true) && all(colon + 1, address.size(), true)) return first + L"1:" + second + L"1048576";
  if (all(0, colon, false) && all(colon + 1, address.size(), false)) return L"a" + first + L":xfd" + second;
  return address;
}

constexpr LONG kXlWorksheet = -4167, kXlValues = -4163, kXlFormulas = -4123, kXlPart = 2, kXlByRows = 1;

// Every cell of a used range whose text (formulas or shown values) contains what, row by row from
// the first, through Find and FindNext; visit(row, column, cell) false stops with false. False
// when the spreadsheet refuses a call.
template <class Visit>
bool ForEachFound(IDispatch* used, std::wstring_view what, LONG lookIn, Visit visit) {
  Variant rows, columns, last, r, c, text, in, at, order, found;
  LONG rowCount = 0, columnCount = 0;
  // From the last used cell on, so that the first cell found is the first in row order.
  if (!Get(used, L"Rows", rows) || !GetLong(rows.object(), L"Count", rowCount) || !Get(used, L"Columns", columns) ||
      !GetLong(columns.object(), L"Count", columnCount) ||
      !Get(used, L"Cells", last, {Long(r, rowCount), Long(c, columnCount)}) || !last.object() ||
      !Invoke(used, L"Find", DISPATCH_METHOD,
              {Text(text, what), &last, Long(in, lookIn), Long(at, kXlPart), Long(order, kXlByRows)}, found))
    return false;
  // FindNext starts over at the top after the last hit, so the first hit is remembered and meeting
  // it again ends the loop. When Find gives no object, the loop does not run and the answer is
  // true: finding nothing is no failure.
  LONG firstRow = 0, firstColumn = 0;
  for (bool first = true; found.object(); first = false) {
    LONG row = 0, column = 0;
    if (!GetLong(found.object(), L"Row", row) || !GetLong(found.object(), L"Column", column)) return false;
    if (first) {
      firstRow = row;
      firstColumn = column;
    } else if (row == firstRow && column == firstColumn) {
      break;  // round again
    }
    if (!visit(row, column, found.object())) return false;
    Variant after, next;
    Object(after, found.object());
    if (!Invoke(used, L"FindNext", DISPATCH_METHOD, {&after}, next)) return false;
    // The new hit moves into found, and the old one is released with next at the end of the pass.
    std::swap(found.v, next.v);
  }
  return true;
}

// Blanks before the "=" are allowed; an empty or all-blank text is no formula.
bool IsFormula(std::wstring_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  return i < text.size() && text[i] == L'=';
}

// The texts of a Formula answer, one cell's (a text) or a block's (a two-dimensional array), row by
// row, each given to take (false stops with false). False for any other answer.
template <class Take>
bool ForEachFormulaElement(const VARIANT& formulas, Take take) {
  if (formulas.vt == VT_BSTR) return take(formulas);
  if (formulas.vt != (VT_ARRAY | VT_VARIANT) || SafeArrayGetDim(formulas.parray) != 2) return false;
  // The bounds are asked for because the array need not start at 0. The starting values describe
  // an empty array, so bounds that stay unset give no elements.
  LONG rowLow = 0, rowHigh = -1, columnLow = 0, columnHigh = -1;
  SafeArrayGetLBound(formulas.parray, 1, &rowLow);
  SafeArrayGetUBound(formulas.parray, 1, &rowHigh);
  SafeArrayGetLBound(formulas.parray, 2, &columnLow);
  SafeArrayGetUBound(formulas.parray, 2, &columnHigh);
  for (LONG i = rowLow; i <= rowHigh; ++i)
    for (LONG j = columnLow; j <= columnHigh; ++j) {
      LONG at[2] = {i, j};
      // The element is freed at the end of each pass, so take must copy what it wants to keep.
      Variant element;
      if (FAILED(SafeArrayGetElement(formulas.parray, at, &element.v)) || !take(element.v)) return false;
    }
  return true;
}

}  // namespace

// Only the formula is lowered here. The names are handed on as they are, so the caller must give
// them in lower case, as FindFormulaCells does.
int32_t CountNamesInFormula(std::wstring_view formula, const std::vector<std::wstring>& names) {
  return IsFormula(formula) ? CountCalls(Lower(formula), names) : 0;
}

// Releases the range objects and frees the value arrays. The entries in ranges point at the
// caller's ranges and are not owned.
VariantTable::~VariantTable() {
  for (VARIANT& v : objects) VariantClear(&v);
  for (VARIANT& v : values) VariantClear(&v);
}

// Doubles lone apostrophes inside a quoted sheet name: 'it's'!a1 becomes 'it''s'!a1. The name runs
// from the first apostrophe to the one right before the last "!". Without such quotes, or with no
// apostrophe inside them, there is nothing to change and the result is empty.
std::optional<std::wstring> EscapeQuotedSheetName(std::wstring_view text) {
  const size_t bang = text.rfind(L'!');
  if (bang == std::wstring_view::npos || bang < 2 || text[bang - 1] != L'\'') return std::nullopt;
  const size_t open = text.find(L'\'');
  if (open >= bang - 1) return std::nullopt;
  const std::wstring_view name = text.substr(open + 1, bang - 1 - (open + 1));
  if (name.find(L'\'') == std::wstring_view::npos) return std::nullopt;
  std::wstring out = L"'";
  for (size_t i = 0; i < name.size(); ++i) {
    out += name[i];
    if (name[i] != L'\'') continue;
    // A pair is an apostrophe already quoted; a lone one is doubled.
    if (i + 1 < name.size() && name[i + 1] == L'\'') ++i;
    out += L'\'';
  }
  out += text.substr(bang - 1);
  return out;
}

WorkbookScanner::~WorkbookScanner() {
  // Gives back the reference that BeginNameScan took.
  if (names_) names_->Release();
}

// The spreadsheet's search for searchText is only a coarse filter, since it also hits constants
// that contain the text. Each hit's formula is read and its calls of the names are counted, and
// only cells with at least one are kept. The sheet is looked up by sheetIndex, while sheetNumber
// is what the ranges carry. Nothing is added to out unless the whole sheet was searched.
bool WorkbookScanner::FindFormulaCells(int32_t sheetIndex, uint8_t sheetNumber, const std::vector<std::wstring>& names,
                                       std::wstring_view searchText, std::vector<CellRange>& out, bool checkSeveral) {
  Variant sheet, used;
  if (!Worksheet(application_, sheetIndex, sheet) || !Get(sheet.object(), L"UsedRange", used) || !used.object())
    return false;
  std::vector<std::wstring> lowered;
  for (const std::wstring& name : names) lowered.push_back(Lower(name));
  FoundCellRuns runs;
  const bool ok = ForEachFound(used.object(), searchText, kXlFormulas, [&](LONG row, LONG column, IDispatch* cell) {
    std::wstring formula;
    if (!GetText(cell, L"Formula", formula)) return false;
    const int32_t matches = CountNamesInFormula(formula, lowered);
    // With checkSeveral, one formula with two or more matches ends the whole search: the error is
    // recorded with the cell's position, and the false returned here passes through ForEachFound
    // to the caller.
    if (matches > 1 && checkSeveral) {
      const CellRef at{0, sheetNumber, row, static_cast<int16_t>(column)};
      RecordError(context_, kInterpMultiRandomPerFormula, {}, &at);
      return false;
    }
    if (matches > 0) runs.Add(row, column);
    return true;
  });
  if (!ok) return false;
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
  // Sheet numbers are stored in a byte, so the search ends at 255. If a sheet fails, out keeps the
  // ranges of the sheets before it.
  for (int32_t i = 1; i <= count && i <= 255; ++i)
    if (!FindFormulaCells(i, static_cast<uint8_t>(i), names, searchText, out, checkSeveral)) return false;
  return true;
}

// Starts the walk over the active workbook's names anew, dropping any earlier one. It must come
// before NextNameContaining. False also means that the workbook has no names.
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
  // The local Variant releases its reference on return, so the list kept for later calls needs one
  // of its own.
  names_->AddRef();
  nameCount_ = count;
  namePosition_ = 1;
  return count > 0;
}

// Gives the next name that contains text, whatever its case, and its Value as the spreadsheet
// writes it. False means either that the names are used up or that a call was refused; after a
// refusal the position stays on the same name.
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
    // The return skips the loop's own step, so the position is moved here; otherwise the next call
    // would give the same name again.
    ++namePosition_;
    return true;
  }
  return false;
}

// Each call goes on from where the last one on this sheet stopped, even if text differs, and
// asking for another sheet reads that sheet and starts at its first formula. The formula comes
// back in lower case, unlike the one from NextNameContaining.
bool WorkbookScanner::NextFormulaContaining(int32_t sheetIndex, std::wstring_view text, std::wstring& formula) {
  if (formulaSheet_ != sheetIndex) {
    // The used range's formulas, read once per sheet.
    formulas_.clear();
    // Marks the cache as empty before the read, so that after a refused call the next attempt
    // reads again instead of searching half a list.
    formulaSheet_ = 0;
    Variant sheet, used, values;
    if (!Worksheet(application_, sheetIndex, sheet) || !Get(sheet.object(), L"UsedRange", used) ||
        !Get(used.object(), L"Formula", values))
      return false;
    const bool read = ForEachFormulaElement(values.v, [&](const VARIANT& element) {
      // Elements that are not text are stored as empty strings, which IsFormula later passes over.
      formulas_.emplace_back(element.vt == VT_BSTR && element.bstrVal ? element.bstrVal : L"");
      return true;
    });
    if (!read) return false;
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

// Finds cells of one style by what they show. The copied cells in scratch first lose their own
// number formats; then the style is given a marker format, so that cells following it show the
// marker text and a search of shown values finds them. scratch must hold the copy at the original
// addresses, and sheetIndex only numbers the resulting ranges.
bool WorkbookScanner::FindStyledCellsOnSheet(int32_t sheetIndex, IDispatch* scratch, std::wstring_view styleName,
                                             std::vector<CellRange>& out) {
  Variant book, used, marker, styles, style, name;
  if (!Get(application_, L"ActiveWorkbook", book) || !book.object()) return false;
  Text(marker, kStyleMarkerFormat);
  // Every copied cell loses its own number format, so that it shows its style's.
  bool ok = Get(scratch, L"UsedRange", used) && used.object() && Put(used.object(), L"NumberFormat", marker);
  if (ok) {
    Variant m, deleted;
    ok = Invoke(book.object(), L"DeleteNumberFormat", DISPATCH_METHOD, {Text(m, kStyleMarkerFormat)}, deleted);
  }
  ok = ok && Get(book.object(), L"Styles", styles) &&
       Get(styles.object(), L"Item", style, {Text(name, styleName)}) && style.object();
  // The style shows the marker while the cells are found; what it had is put back below.
  bool savedInclude = false, includeSaved = false, formatSaved = false;
  // Each old setting is read before it is changed, and its flag tells that the read succeeded.
  // Only then is it written back below, so a failed read never puts an unknown value into the
  // style.
  std::wstring savedFormat;
  if (ok) {
    Variant on;
    includeSaved = GetBool(style.object(), L"IncludeNumber", savedInclude);
    ok = includeSaved && Put(style.object(), L"IncludeNumber", *Bool(on, true));
  }
  if (ok) {
    formatSaved = GetText(style.object(), L"NumberFormat", savedFormat);
    ok = formatSaved && Put(style.object(), L"NumberFormat", marker);
  }
  if (ok) {
    // Shown values, not hash marks for numbers wider than their column.
    Variant entire, fitted;
    ok = Get(used.object(), L"EntireColumn", entire) && Invoke(entire.object(), L"AutoFit", DISPATCH_METHOD, {}, fitted);
  }
  if (ok) {
    FoundCellRuns runs;
    ok = ForEachFound(used.object(), kStyleMarkerText, kXlValues, [&](LONG row, LONG column, IDispatch*) {
      runs.Add(row, column);
      return true;
    });
    if (ok) {
      // The ranges carry the number of the sheet that was copied, not that of the scratch sheet
      // they were found on.
      const std::vector<CellRange> found_runs = runs.Finish(0, static_cast<uint8_t>(sheetIndex));
      out.insert(out.end(), found_runs.begin(), found_runs.end());
    }
  }
  // Always: the style as it was, and the marker format gone from the workbook.
  if (formatSaved) {
    Variant back;
    // The call stands before "&& ok" on purpose: the other way round, an earlier failure would
    // skip the clean-up. The settings go back in the reverse of the order in which they were
    // changed.
    ok = Put(style.object(), L"NumberFormat", *Text(back, savedFormat)) && ok;
  }
  if (includeSaved) {
    Variant back;
    ok = Put(style.object(), L"IncludeNumber", *Bool(back, savedInclude)) && ok;
  }
  Variant m, deleted;
  ok = Invoke(book.object(), L"DeleteNumberFormat", DISPATCH_METHOD, {Text(m, kStyleMarkerFormat)}, deleted) && ok;
  return ok;
}

// Copies the used range of one worksheet after another to a hidden scratch sheet and lets
// FindStyledCellsOnSheet work there, so that the formats of the user's cells are not touched. The
// style itself is changed for a while and then put back.
bool WorkbookScanner::FindStyledCells(std::wstring_view styleName, std::vector<CellRange>& out) {
  Variant book, sheets, active, alertsOff;
  LONG count = 0;
  bool alerts = true;
  if (!GetBool(application_, L"DisplayAlerts", alerts) || !Get(application_, L"ActiveWorkbook", book) ||
      !book.object() || !Get(book.object(), L"Sheets", sheets) || !GetLong(sheets.object(), L"Count", count) ||
      !Get(book.object(), L"ActiveSheet", active))
    return false;
  // Deleting a sheet would otherwise ask the user for confirmation. From here on there is no early
  // return: failures only clear ok, so that the clean-up at the end is reached.
  if (!Put(application_, L"DisplayAlerts", *Bool(alertsOff, false))) return false;
  // The scratch sheet goes after the last one, so that no sheet changes its position.
  Variant before, lastSheet, scratch, hidden;
  bool ok = SheetOf(book.object(), count, lastSheet) &&
            Invoke(sheets.object(), L"Add", DISPATCH_METHOD, {Missing(before), &lastSheet}, scratch) &&
            scratch.object() && Put(scratch.object(), L"Visible", *Bool(hidden, false));
  // count was taken before the scratch sheet was added, so the loop does not reach that sheet. i
  // is the position in Sheets, where chart sheets count too: they are passed over but keep their
  // number.
  for (int32_t i = 1; ok && i <= count && i <= 255; ++i) {
    Variant sheet, used, address, target, copied, cells, cleared;
    LONG type = 0;
    ok = SheetOf(book.object(), i, sheet) && GetLong(sheet.object(), L"Type", type);
    if (!ok || type != kXlWorksheet) continue;
    std::wstring text;
    // The copy goes to the same address on the scratch sheet, so a hit's row and column are also
    // those of the original cell.
    ok = Get(sheet.object(), L"UsedRange", used) && used.object() && GetText(used.object(), L"Address", text) &&
         Get(scratch.object(), L"Range", target, {Text(address, text)}) && target.object() &&
         Invoke(used.object(), L"Copy", DISPATCH_METHOD, {&target}, copied) &&
         FindStyledCellsOnSheet(i, scratch.object(), styleName, out);
    // Nothing of this sheet is left to be found again with the next one's number.
    if (ok) ok = Get(scratch.object(), L"Cells", cells) && Invoke(cells.object(), L"Clear", DISPATCH_METHOD, {}, cleared);
  }
  // Always: the scratch sheet gone, the user's sheet active again, the alerts as they were.
  if (scratch.object()) {
    Variant deleted;
    ok = Invoke(scratch.object(), L"Delete", DISPATCH_METHOD, {}, deleted) && ok;
  }
  if (active.object()) {
    Variant activated;
    ok = Invoke(active.object(), L"Activate", DISPATCH_METHOD, {}, activated) && ok;
  }
  Variant back;
  ok = Put(application_, L"DisplayAlerts", *Bool(back, alerts)) && ok;
  return ok;
}

// Reads a text such as '[a.xls]b'!c1 into numbers. What it leaves in out matters on false too, as
// ResolveRangeText goes on from it: book 255 means that no book was settled, and sheet 0 that no
// sheet was named or found.
bool WorkbookScanner::ParseReference(int32_t bookNumber, std::wstring_view text, CellRange& out) {
  out = CellRange{};
  out.book = 255;
  const size_t bang = text.rfind(L'!');
  // The book: named in the text (it must be open), else the one given.
  int32_t book = -1;
  Variant books, active;
  LONG bookCount = 0;
  std::wstring activeName;
  if (!Get(application_, L"Workbooks", books) || !GetLong(books.object(), L"Count", bookCount) ||
      !Get(application_, L"ActiveWorkbook", active) || !GetText(active.object(), L"Name", activeName))
    return false;
  std::wstring_view sheetText;
  if (bang != std::wstring_view::npos) {
    std::wstring_view prefix = text.substr(0, bang);
    std::wstring bookName;
    if (!prefix.empty() && prefix.front() == L'\'') prefix.remove_prefix(1);
    if (!prefix.empty() && prefix.back() == L'\'') prefix.remove_suffix(1);
    if (const size_t open = prefix.find(L'['); open != std::wstring_view::npos) {
      const size_t close = prefix.rfind(L']');  // a book's name may hold brackets, a sheet's never
      if (close == std::wstring_view::npos) return false;
      bookName = prefix.substr(open + 1, close - open - 1);
      sheetText = prefix.substr(close + 1);
    } else {
      sheetText = prefix;
      const std::wstring lowered = Lower(prefix);
      if (lowered.find(L".xls") != std::wstring::npos || lowered.find(L".xla") != std::wstring::npos) {
        // 'C:\dir\Book2.xls'!a1 names a book and no sheet.
        const size_t cut = prefix.find_last_of(L"\\/");
        bookName = prefix.substr(cut == std::wstring_view::npos ? 0 : cut + 1);
        sheetText = {};
      }
    }
    if (!bookName.empty()) {
      for (LONG i = 1; i <= bookCount && book < 0; ++i) {
        Variant item, at;
        std::wstring name;
        if (Get(books.object(), L"Item", item, {Long(at, i)}) && GetText(item.object(), L"Name", name) &&
            Lower(name) == Lower(bookName))
          book = i;
      }
      if (book < 0) return false;  // not open: never opened here
    }
  }
  // The given number counts only when the text names no book; a named book that is not open has
  // already ended the call.
  if (book < 0 && bookNumber >= 0 && bookNumber <= bookCount) book = bookNumber;
  if (book < 0) return false;
  Variant workbook;
  if (!Book(application_, book, workbook)) return false;
  std::wstring bookName;
  if (!GetText(workbook.object(), L"Name", bookName)) return false;
  // The active workbook is always given as 0, however it was reached: if it is third in Workbooks
  // and the text names it, book is 3 here but out.book becomes 0.
  out.book = Lower(bookName) == Lower(activeName) ? 0 : static_cast<uint8_t>(book);
  // The sheet, by name without case.
  if (!sheetText.empty()) {
    Variant sheets;
    LONG sheetCount = 0;
    if (!Get(workbook.object(), L"Sheets", sheets) || !GetLong(sheets.object(), L"Count", sheetCount)) return false;
    for (LONG i = 1; i <= sheetCount && i <= 255 && out.sheet == 0; ++i) {
      Variant sheet, at;
      std::wstring name;
      if (Get(sheets.object(), L"Item", sheet, {Long(at, i)}) && GetText(sheet.object(), L"Name", name) &&
          Lower(name) == Lower(sheetText))
        out.sheet = static_cast<uint8_t>(i);
    }
    if (out.sheet == 0) {
      out = CellRange{};
      out.book = 255;
      return false;
    }
  }
  // The cells: lower-case A1 corners.
  int32_t row1 = 0, column1 = 0, row2 = 0, column2 = 0;
  if (!ParseCells(bang == std::wstring_view::npos ? text : text.substr(bang + 1), row1, column1, row2, column2)) {
    // The book was settled even though the cells could not be read, so it is kept for the caller,
    // while the sheet is dropped.
    const uint8_t b = out.book;
    out = CellRange{};
    out.book = b;
    return false;
  }
  out.firstRow = row1;
  out.lastRow = row2;
  out.firstColumn = static_cast<int16_t>(column1);
  out.lastColumn = static_cast<int16_t>(column2);
  return true;
}

// Tries the plain reading first and asks the spreadsheet only when that gives no valid range, for
// example for a defined name. out gets a book and, where sheetIndex allows it, a sheet even when
// the result is false.
bool WorkbookScanner::ResolveRangeText(int32_t bookNumber, int32_t sheetIndex, std::wstring_view text, CellRange& out) {
  const bool parsed = ParseReference(bookNumber, text, out);
  if (out.sheet == 0 && sheetIndex > 0 && sheetIndex <= 255) out.sheet = static_cast<uint8_t>(sheetIndex);
  if (parsed && IsValidRange(out)) return true;
  if (out.book == 255) out.book = static_cast<uint8_t>(bookNumber > 0 && bookNumber < 255 ? bookNumber : 0);
  // With an error already recorded, the spreadsheet is not asked any more.
  if (context_ && context_->errorCount != 0) return false;
  Variant book, sheets;
  LONG sheetCount = 0;
  if (!Book(application_, out.book, book) || !Get(book.object(), L"Sheets", sheets) ||
      !GetLong(sheets.object(), L"Count", sheetCount))
    return false;
  const std::optional<std::wstring> escaped = EscapeQuotedSheetName(text);
  const std::wstring given = escaped ? *escaped : std::wstring(text);
  Variant range;
  // The given sheet is asked first, so that names belonging to it are found. If it refuses, the
  // application is asked instead, but only for book 0, because its Range works on the active
  // workbook.
  if (sheetIndex > 0 && sheetIndex <= sheetCount) {
    Variant sheet, t;
    if (!SheetOf(book.object(), sheetIndex, sheet) || !Get(sheet.object(), L"Range", range, {Text(t, given)}) ||
        !range.object())
      sheetIndex = 0;  // the sheet is forgotten
  }
  if (!range.object()) {
    Variant t;
    if (out.book != 0 || !Get(application_, L"Range", range, {Text(t, given)}) || !range.object()) return false;
  }
  // The extent from the range's address, never by reading its values (a whole column).
  Variant areas, worksheet;
  LONG areaCount = 0, index = 0;
  std::wstring address;
  if (!Get(range.object(), L"Areas", areas) || !GetLong(areas.object(), L"Count", areaCount) || areaCount != 1)
    return false;  // several areas are not one range
  int32_t row1 = 0, column1 = 0, row2 = 0, column2 = 0;
  // "$A:$B" is lowered, widened to "$a1:$b1048576" and read as rows 1 to 1048576 of columns 1 to
  // 2.
  if (!GetText(range.object(), L"Address", address) || !ParseCells(WholeLinesAsCells(Lower(address)), row1, column1, row2, column2) ||
      !Get(range.object(), L"Worksheet", worksheet) || !GetLong(worksheet.object(), L"Index", index) || index < 1 ||
      index > 255)
    return false;
  // A name can lead to another sheet than the one it was asked of, so the sheet is taken from the
  // range itself.
  out.sheet = static_cast<uint8_t>(index);
  out.firstRow = row1;
  out.lastRow = row2;
  out.firstColumn = static_cast<int16_t>(column1);
  out.lastColumn = static_cast<int16_t>(column2);
  return IsValidRange(out);
}

// Builds, for each range, its range object and an empty array of its size; a single cell gets an
// empty value instead. One invalid or refused range gives null for all, and the table's destructor
// then releases what was already collected.
std::unique_ptr<VariantTable> WorkbookScanner::GetRangeObjects(const std::vector<CellRange>& ranges) {
  if (ranges.empty()) return nullptr;
  auto table = std::make_unique<VariantTable>();
  for (const CellRange& r : ranges) {
    if (!IsValidRange(r)) return nullptr;
    Variant book, sheet, text, range;
    const std::wstring address = ColumnLetters(r.firstColumn) + std::to_wstring(r.firstRow) +
                                 (r.firstRow == r.lastRow && r.firstColumn == r.lastColumn
                                      ? std::wstring()
                                      : L":" + ColumnLetters(r.lastColumn) + std::to_wstring(r.lastRow));
    if (!Book(application_, r.book, book) || !SheetOf(book.object(), r.sheet, sheet) ||
        !Get(sheet.object(), L"Range", range, {Text(text, address)}) || !range.object())
      return nullptr;
    VARIANT object, values;
    VariantInit(&object);
    VariantInit(&values);
    // The object changes hands without a new reference: range is left empty, so its destructor
    // releases nothing.
    std::swap(object, range.v);
    const ULONG rows = static_cast<ULONG>(r.lastRow - r.firstRow + 1), columns = static_cast<ULONG>(r.lastColumn - r.firstColumn + 1);
    // The product is taken in 64 bits, since a whole sheet of 1048576 * 16384 cells does not fit
    // in 32. A range b2:c10 has 9 rows and 2 columns and gets an array of 18 elements, counted
    // from 0.
    if (rows * static_cast<uint64_t>(columns) > 1) {
      SAFEARRAYBOUND bounds[2] = {{rows, 0}, {columns, 0}};
      values.vt = VT_ARRAY | VT_VARIANT;
      values.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
      if (!values.parray) {
        // object is a plain VARIANT and not yet in the table, so it must be released by hand on
        // this path.
        VariantClear(&object);
        return nullptr;
      }
    }
    // Only the address is kept: the caller's vector must outlive the table and must not be changed
    // meanwhile.
    table->ranges.push_back(&r);
    table->objects.push_back(object);
    table->values.push_back(values);
  }
  return table;
}

// Gathers the formulas of all ranges into one list, range after range and row by row within each.
// A non-text answer or more than maxCount formulas gives false, with texts then partly
// overwritten.
bool WorkbookScanner::ReadFormulas(size_t maxCount, const VariantTable& table, std::vector<std::wstring>& texts) {
  size_t next = 0;
  auto take = [&](const VARIANT& v) {
    if (v.vt != VT_BSTR || next >= maxCount) return false;
    if (texts.size() <= next) texts.resize(next + 1);
    texts[next++].assign(v.bstrVal ? v.bstrVal : L"", v.bstrVal ? SysStringLen(v.bstrVal) : 0);
    return true;
  };
  for (const VARIANT& object : table.objects) {
    Variant formula;
    if (object.vt != VT_DISPATCH || !Get(object.pdispVal, L"Formula", formula)) return false;
    if (!ForEachFormulaElement(formula.v, take)) return false;
  }
  // The strings already in texts are reused, so those beyond the last one read are cut off: with
  // five from before and three read now, three remain.
  texts.resize(next);
  return true;
}

// A refused call counts as no sheets, so loops up to this count do not run.
int32_t ScanConventionSource::SheetCount() const {
  Variant book, sheets;
  LONG count = 0;
  return Book(application_, 0, book) && Get(book.object(), L"Sheets", sheets) &&
                 GetLong(sheets.object(), L"Count", count)
             ? static_cast<int32_t>(count)
             : 0;
}

int32_t ScanConventionSource::CurrentSheet() const {
  Variant sheet;
  LONG index = 1;
  // Falls back to the first sheet when the active one cannot be told.
  return Get(application_, L"ActiveSheet", sheet) && GetLong(sheet.object(), L"Index", index) ? index : 1;
}

// Adds every formula of the active workbook's worksheets that contains findText, in any case, with
// its cell and its original spelling. The second test is needed because the search also hits
// constants. On false, out keeps what was found so far.
bool ScanConventionSource::FindFormulaCells(std::wstring_view findText, std::vector<FoundFormula>& out) {
  const std::wstring wanted = Lower(findText);
  Variant book;
  if (!Book(application_, 0, book)) return false;
  const int32_t count = SheetCount();
  for (int32_t i = 1; i <= count && i <= 255; ++i) {
    Variant sheet, used;
    LONG type = 0;
    if (!SheetOf(book.object(), i, sheet) || !GetLong(sheet.object(), L"Type", type)) return false;
    if (type != kXlWorksheet) continue;
    if (!Get(sheet.object(), L"UsedRange", used) || !used.object()) return false;
    const bool ok = ForEachFound(used.object(), findText, kXlFormulas, [&](LONG row, LONG column, IDispatch* cell) {
      std::wstring formula;
      if (!GetText(cell, L"Formula", formula)) return false;
      if (IsFormula(formula) && Lower(formula).find(wanted) != std::wstring::npos)
        out.push_back({CellRef{0, static_cast<uint8_t>(i), row, static_cast<int16_t>(column)}, formula});
      return true;
    });
    if (!ok) return false;
  }
  return true;
}

bool ScanConventionSource::WorkbookNames(std::vector<WorkbookName>& out) {
  Variant book, names;
  LONG count = 0;
  if (!Book(application_, 0, book) || !Get(book.object(), L"Names", names) ||
      !GetLong(names.object(), L"Count", count))
    return false;
  for (LONG i = 1; i <= count; ++i) {
    Variant item, at;
    WorkbookName n;
    if (!Invoke(names.object(), L"Item", DISPATCH_METHOD, {Long(at, i)}, item) ||
        !GetText(item.object(), L"Name", n.name) || !GetText(item.object(), L"Value", n.text))
      return false;
    if (n.name.find(L'!') == std::wstring::npos) out.push_back(std::move(n));  // a sheet's own names are not listed
  }
  return true;
}

// A sheet's own name takes precedence over the workbook's name of the same spelling. A sheetNumber
// outside the workbook's sheets goes straight to the workbook's names.
bool ScanConventionSource::NameText(int32_t sheetNumber, std::wstring_view name, std::wstring& text) {
  Variant book;
  if (!Book(application_, 0, book)) return false;
  // Asking the workbook for a name may yield one that belongs to a sheet; its full name then holds
  // a "!", and workbookOnly refuses it. text is written last, so a failed look-up leaves it alone.
  auto lookUp = [&](IDispatch* owner, bool workbookOnly) {
    Variant names, item, t;
    std::wstring found;
    return Get(owner, L"Names", names) && Invoke(names.object(), L"Item", DISPATCH_METHOD, {Text(t, name)}, item) &&
           GetText(item.object(), L"Name", found) && (!workbookOnly || found.find(L'!') == std::wstring::npos) &&
           GetText(item.object(), L"Value", text);
  };
  Variant sheet;
  if (sheetNumber >= 1 && sheetNumber <= SheetCount() && SheetOf(book.object(), sheetNumber, sheet) &&
      lookUp(sheet.object(), false))
    return true;
  return lookUp(book.object(), true);
}

// Value2 gives dates and currency as plain numbers. Blank cells, texts, errors and refused calls
// all give 0, which the caller cannot tell from a true 0.
double ScanConventionSource::CellNumber(const CellRef& cell) {
  Variant book, sheet, range, address, value;
  if (!Book(application_, cell.book, book) || !SheetOf(book.object(), cell.sheet, sheet) ||
      !Get(sheet.object(), L"Range", range, {Text(address, ColumnLetters(cell.column) + std::to_wstring(cell.row))}) ||
      !Get(range.object(), L"Value2", value))
    return 0;
  switch (value.v.vt) {
    case VT_R8: return value.v.dblVal;
    case VT_I4: return value.v.lVal;
    case VT_I2: return value.v.iVal;
    case VT_R4: return value.v.fltVal;
    default: return 0;
  }
}

// Book 0 stands for texts that name no book. A text without a sheet gets defaultSheet, but if that
// lies outside 1 to 255 the sheet stays 0 and the result is still true.
bool ScanConventionSource::ParseReference(std::wstring_view text, int32_t defaultSheet, CellRange& out) {
  if (!scanner_.ParseReference(0, text, out)) return false;
  if (out.sheet == 0 && defaultSheet >= 1 && defaultSheet <= 255) out.sheet = static_cast<uint8_t>(defaultSheet);
  return true;
}

}  // namespace interp
