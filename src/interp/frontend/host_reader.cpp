#include "interp/frontend/host_reader.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>

#include "interp/frontend/cell_node.h"
#include "interp/values/error_codes.h"
#include "hostbridge/late_bound.h"
#include "solve/xl_value.h"

namespace interp {

namespace {

void ToTypedValue(const XLOPER12& value, TypedValue& out) {
  switch (XlBaseType(value)) {
    case xltypeNum: out.SetReal(value.val.num); break;
    case xltypeInt: out.SetReal(value.val.w); break;
    case xltypeStr: out.SetString(std::wstring(XlText(value))); break;
    case xltypeBool: out.SetBool(value.val.xbool ? 1 : 0); break;
    case xltypeErr: out.SetError(value.val.err); break;
    default: out.SetScalar(kKindEmpty, 0); break;
  }
}

std::wstring Key(uint8_t sheetNumber, const std::wstring& address) { return L"s" + std::to_wstring(sheetNumber) + L"!" + address; }

// The cell's formula in English A1 form, or empty for a constant; false when it cannot be read.
// `unparsed`, when given, tells a formula text the spreadsheet keeps but cannot read as a formula.
bool FormulaOf(const XLOPER12& cell, std::wstring& formula, bool* unparsed = nullptr) {
  formula.clear();
  ExcelAnswer r1c1;
  if (!r1c1(xlfGetFormula | xlIntl, const_cast<XLOPER12*>(&cell)) || r1c1.type() != xltypeStr) return false;
  const std::wstring_view text = XlText(r1c1.value());
  if (text.empty() || text.front() != L'=') return true;
  XlValuePtr given = NewXlText(text), no = NewXlBool(false), yes = NewXlBool(true), missing = NewXlMissing();
  ExcelAnswer a1;
  if (!given || !a1(xlfFormulaConvert | xlIntl, given.get(), no.get(), yes.get(), missing.get(),
                   const_cast<XLOPER12*>(&cell)) ||
      a1.type() != xltypeStr) {
    if (unparsed && given && a1.ok()) *unparsed = true;
    return false;
  }
  formula = XlText(a1.value());
  return true;
}

}  // namespace

bool XlValueToTypedValue(const XLOPER12& value, TypedValue& out) {
  if (XlBaseType(value) != xltypeMulti) {
    ToTypedValue(value, out);
    return true;
  }
  const int32_t rows = value.val.array.rows, columns = value.val.array.columns;
  const std::span<const XLOPER12> elements = XlElements(value);
  if (rows < 1 || columns < 1 || elements.size() != static_cast<size_t>(rows) * static_cast<size_t>(columns) ||
      !out.ResizeRange(rows, columns))
    return false;
  out.ResetCellReference();
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) ToTypedValue(elements[static_cast<size_t>(i) * columns + j], out.Element(i, j));
  return true;
}

XlValuePtr CellRefOf(IDSHEET sheet, int32_t row, int32_t column) {
  const XLREF12 cell{row, row, column, column};
  return NewXlRef(sheet, std::span<const XLREF12>(&cell, 1));
}

std::wstring QuotedSheetPrefix(std::wstring_view sheetName) {
  std::wstring out = L"'";
  for (wchar_t ch : sheetName) {
    out += ch;
    if (ch == L'\'') out += L'\'';
  }
  return out + L"'!";
}

// A reference text as the lexer gives it, "'o'hara'!a1" (a quoted sheet name's doubled apostrophes
// read as one), quoted again for Excel: "'o''hara'!a1". Any other text is returned unchanged.
static std::wstring RequotedReference(std::wstring_view text) {
  if (text.size() < 3 || text.front() != L'\'') return std::wstring(text);
  const size_t close = text.find(L"'!", 1);
  if (close == std::wstring_view::npos) return std::wstring(text);
  return QuotedSheetPrefix(text.substr(1, close - 1)) + std::wstring(text.substr(close + 2));
}

uint8_t HostWorkbookReader::SheetNumber(IDSHEET sheet) {
  for (size_t i = 0; i < sheets_.size(); ++i)
    if (sheets_[i] == sheet) return static_cast<uint8_t>(i + 1);
  if (sheets_.size() >= 255) return 0;
  sheets_.push_back(sheet);
  return static_cast<uint8_t>(sheets_.size());
}

IDSHEET HostWorkbookReader::SheetOf(uint8_t number) const {
  return number >= 1 && number <= sheets_.size() ? sheets_[number - 1u] : 0;
}

std::wstring HostWorkbookReader::QualifiedText(uint8_t sheetNumber, std::wstring_view text) const {
  if (text.find(L'!') != std::wstring_view::npos) return std::wstring(text);
  const IDSHEET sheet = SheetOf(sheetNumber);
  if (sheet == 0) return std::wstring(text);
  XlValuePtr ref = CellRefOf(sheet, 0, 0);
  ExcelAnswer name;
  if (!ref || !name(xlSheetNm, ref.get()) || name.type() != xltypeStr) return std::wstring(text);
  return QuotedSheetPrefix(XlText(name.value())) + std::wstring(text);
}

bool HostWorkbookReader::ReadApplicationSettings() {
  version_ = 0;
  iteration_ = false;
  if (!application_) return false;
  VARIANT version, iteration;
  VariantInit(&version);
  VariantInit(&iteration);
  bool ok = SUCCEEDED(GetPropertyByName(application_, L"Version", &version)) && version.vt == VT_BSTR;
  if (ok && version.bstrVal) {
    wchar_t* end = nullptr;
    const double number = std::wcstod(version.bstrVal, &end);
    if (end != version.bstrVal) version_ = number;
  }
  ok = SUCCEEDED(GetPropertyByName(application_, L"Iteration", &iteration)) && iteration.vt == VT_BOOL && ok;
  if (iteration.vt == VT_BOOL) iteration_ = iteration.boolVal != VARIANT_FALSE;
  VariantClear(&version);
  VariantClear(&iteration);
  return ok;
}

bool HostWorkbookReader::ReadActiveSheet() {
  activeSheet_ = 0;
  activeSheetIndex_ = 0;
  ExcelAnswer id;
  if (!id(xlSheetId) || id.type() != xltypeRef || !(activeSheet_ = SheetNumber(id.value().val.mref.idSheet))) {
    RecordError(context_, kInterpOleError, L"ActiveSheet", nullptr);
    return false;
  }
  if (!application_) return true;  // the C API alone: no index to read
  IDispatch* sheet = nullptr;
  LONG index = 0;
  const bool found = SUCCEEDED(GetDispatchPropertyByName(application_, L"ActiveSheet", &sheet)) && sheet &&
                     SUCCEEDED(GetLongPropertyByName(sheet, L"Index", &index));
  // Its cells must be addressable: Range("A1") of the sheet.
  VARIANT text, cell;
  VariantInit(&cell);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(L"A1");
  const bool addressable = found && text.bstrVal && SUCCEEDED(InvokeMethodByName(sheet, L"Range", &cell, 1, &text)) &&
                           cell.vt == VT_DISPATCH && cell.pdispVal;
  VariantClear(&text);
  VariantClear(&cell);
  if (sheet) sheet->Release();
  if (!found) {
    RecordError(context_, kInterpOleError, L"ActiveSheet", nullptr);
    return false;
  }
  if (!addressable) {
    RecordError(context_, kInterpUndefinedIdentifier, L"ActiveSheet", nullptr);
    return false;
  }
  activeSheetIndex_ = index;
  return true;
}

bool HostWorkbookReader::IsTransitionEvalSheet(uint8_t book, uint8_t sheet) {
  // Cells of other books are constants of the model: nothing is evaluated on their sheets.
  if (book != 0 || sheet == 0 || sheet > sheets_.size()) return false;
  if (transition_.size() < sheets_.size()) transition_.resize(sheets_.size(), -1);
  int8_t& known = transition_[sheet - 1u];
  if (known < 0) {
    // A sheet whose setting cannot be read is evaluated by the ordinary rules.
    VARIANT on;
    VariantInit(&on);
    const CComPtr<IDispatch> worksheet = WorksheetOf(sheet);
    known = worksheet && SUCCEEDED(GetPropertyByName(worksheet, L"TransitionExpEval", &on)) && on.vt == VT_BOOL &&
            on.boolVal != VARIANT_FALSE;
    VariantClear(&on);
  }
  return known == 1;
}

bool HostWorkbookReader::CellsHold(const CellRange& range, const TypedValue& values) const {
  const IDSHEET sheet = SheetOf(range.sheet);
  if (range.book != 0 || sheet == 0 || values.kind() != kKindRange ||
      values.Rows() != range.lastRow - range.firstRow + 1 ||
      values.Columns() != range.lastColumn - range.firstColumn + 1)
    return false;
  // The cells held: a tail's cells lie past the used range, blank as the first of them, held.
  const int32_t rows = values.HeldRows(), columns = values.HeldColumns();
  const XLREF12 area{range.firstRow - 1, range.firstRow + rows - 2, range.firstColumn - 1,
                     range.firstColumn + columns - 2};
  XlValuePtr ref = NewXlRef(sheet, std::span<const XLREF12>(&area, 1));
  ExcelAnswer cells;
  if (!ref || !cells(xlCoerce, ref.get())) return false;
  TypedValue held(values.context());
  if (!XlValueToTypedValue(cells.value(), held)) return false;
  // One cell held (an area wholly past the used range: its blank tail alone) is coerced to its value.
  const bool one = held.kind() != kKindRange;
  if (one ? rows != 1 || columns != 1 : held.Rows() != rows || held.Columns() != columns) return false;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      const TypedValue& a = one ? held : held.Element(i, j);
      const TypedValue& b = values.Element(i, j);
      const bool numbers = (a.kind() == kKindInteger || a.kind() == kKindReal) &&
                           (b.kind() == kKindInteger || b.kind() == kKindReal);
      if (!numbers && a.kind() != b.kind()) return false;
      if (a.kind() == kKindString ? a.text() != b.text() : a.real() != b.real()) return false;
    }
  return true;
}

bool HostWorkbookReader::IsExternalReference(std::wstring_view text) {
  const size_t bang = text.find(L'!');
  if (bang == std::wstring_view::npos) return false;
  const size_t open = text.find(L'[');
  if (open != std::wstring_view::npos && open < bang && text.find(L']', open) != std::wstring_view::npos) {
    RecordDiagnostic(context_, kDiagExternalWorkbook, {}, context_ ? context_->currentCell : nullptr);
    return true;
  }
  const std::wstring_view head = text.substr(0, bang);
  return head.find(L".xls") != std::wstring_view::npos || head.find(L".xla") != std::wstring_view::npos;
}

CComPtr<IDispatch> HostWorkbookReader::WorksheetOf(uint8_t number) {
  CComPtr<IDispatch> worksheet;
  if (!application_) return worksheet;
  const std::wstring address = QualifiedText(number, L"a1");
  VARIANT text, cell;
  VariantInit(&cell);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocStringLen(address.data(), static_cast<UINT>(address.size()));
  if (text.bstrVal && SUCCEEDED(InvokeMethodByName(application_, L"Range", &cell, 1, &text)) && cell.vt == VT_DISPATCH &&
      cell.pdispVal && FAILED(GetDispatchPropertyByName(cell.pdispVal, L"Worksheet", &worksheet)))
    worksheet = nullptr;
  VariantClear(&text);
  VariantClear(&cell);
  return worksheet;
}

const HostWorkbookReader::UsedRange& HostWorkbookReader::Prefetch(IDSHEET sheet) {
  auto [it, added] = usedRanges_.try_emplace(sheet);
  UsedRange& used = it->second;
  if (!added || !application_) return used;
  const uint8_t number = SheetNumber(sheet);
  VARIANT formulas, hasArray;
  VariantInit(&formulas);
  VariantInit(&hasArray);
  const CComPtr<IDispatch> worksheet = number != 0 ? WorksheetOf(number) : nullptr;
  IDispatch* range = nullptr;
  LONG top = 0, left = 0, count = 0, rows = 1, columns = 1, r0 = 0, c0 = 0;
  constexpr LONG kMostRows = 1024, kMostColumns = 128;
  // The extent from the formula texts' array (its cells counted first, so that a large used range
  // is not converted to texts at all).
  const bool found =
      worksheet && SUCCEEDED(GetDispatchPropertyByName(worksheet, L"UsedRange", &range)) && range &&
      SUCCEEDED(GetLongPropertyByName(range, L"Row", &top)) && SUCCEEDED(GetLongPropertyByName(range, L"Column", &left)) &&
      SUCCEEDED(GetLongPropertyByName(range, L"Count", &count)) && count >= 1 && count <= kMostRows * kMostColumns &&
      SUCCEEDED(GetPropertyByName(range, L"Formula", &formulas)) &&
      SUCCEEDED(GetPropertyByName(range, L"HasArray", &hasArray));
  const bool grid = found && formulas.vt == (VT_ARRAY | VT_VARIANT) && formulas.parray &&
                    SafeArrayGetDim(formulas.parray) == 2;
  if (grid) {
    LONG r1 = 0, c1 = 0;
    SafeArrayGetLBound(formulas.parray, 1, &r0);
    SafeArrayGetLBound(formulas.parray, 2, &c0);
    SafeArrayGetUBound(formulas.parray, 1, &r1);
    SafeArrayGetUBound(formulas.parray, 2, &c1);
    rows = r1 - r0 + 1;
    columns = c1 - c0 + 1;
  }
  if ((grid || (found && formulas.vt == VT_BSTR)) && rows >= 1 && columns >= 1 && rows <= kMostRows &&
      columns <= kMostColumns) {
    // Which cells hold formulas: their texts start with "=".
    std::vector<uint8_t> flags(static_cast<size_t>(rows) * static_cast<size_t>(columns), 0);
    bool read = true;
    if (!grid) {
      flags[0] = formulas.bstrVal && formulas.bstrVal[0] == L'=';
    } else {
      for (LONG i = 0; i < rows && read; ++i)
        for (LONG j = 0; j < columns && read; ++j) {
          LONG at[2] = {r0 + i, c0 + j};
          VARIANT e;
          VariantInit(&e);
          read = SUCCEEDED(SafeArrayGetElement(formulas.parray, at, &e));
          flags[static_cast<size_t>(i) * static_cast<size_t>(columns) + static_cast<size_t>(j)] =
              e.vt == VT_BSTR && e.bstrVal && e.bstrVal[0] == L'=';
          VariantClear(&e);
        }
    }
    // The values in one call.
    const XLREF12 area{top - 1, top - 1 + rows - 1, left - 1, left - 1 + columns - 1};
    XlValuePtr ref = NewXlRef(sheet, std::span<const XLREF12>(&area, 1));
    auto values = std::make_shared<ExcelAnswer>();
    const size_t cells = flags.size();
    if (read && ref && (*values)(xlCoerce, ref.get()) &&
        (cells == 1 || (values->type() == xltypeMulti && XlElements(values->value()).size() == cells))) {
      used.row1 = top - 1;
      used.col1 = left - 1;
      used.rows = rows;
      used.columns = columns;
      used.arrays = !(hasArray.vt == VT_BOOL && hasArray.boolVal == VARIANT_FALSE);
      used.values = std::move(values);
      used.formulas = std::move(flags);
    }
  }
  if (range) range->Release();
  VariantClear(&formulas);
  VariantClear(&hasArray);
  return used;
}

CellNode* HostWorkbookReader::ReadCell(IDSHEET sheet, int32_t row, int32_t column) {
  const uint8_t number = SheetNumber(sheet);
  if (number == 0) return nullptr;
  const CellRange range{0, number, row + 1, static_cast<int16_t>(column + 1), row + 1, static_cast<int16_t>(column + 1)};
  const std::wstring key = Key(number, FormatRangeText(range));
  if (CellNode* node = nodes_->Find(key)) return node;
  XlValuePtr ref = CellRefOf(sheet, row, column);
  const CellRef at{0, number, row + 1, static_cast<int16_t>(column + 1)};
  if (!ref) return nullptr;
  // Inside the prefetched used range the value, whether the cell holds a formula and, where no
  // cell of the range belongs to an array formula, that this one does not, are known already.
  const UsedRange& used = Prefetch(sheet);
  const bool inside = used.Holds(row, column);
  const size_t index = inside ? used.At(row, column) : 0;
  // A cell whose formula is not followed is a constant of the model: its value alone.
  const bool follow = FollowsFormulasOn(number);
  XlValuePtr code = NewXlInt(49);
  ExcelAnswer array;
  if (follow && (!inside || used.arrays) && !array(xlfGetCell, code.get(), ref.get())) {
    RecordError(context_, kInterpOleError, L"Range", &at);
    return nullptr;
  }
  // A cell of an array formula shows its element of the formula's result: it takes its value
  // from the formula's node and has no formula of its own.
  CellNode* source = nullptr;
  int32_t row1 = 0, col1 = 0;
  if (array.IsTrue() && !(source = ReadArrayNode(sheet, number, row, column, row1, col1))) return nullptr;
  std::wstring formula;
  ExcelAnswer value;
  bool unparsed = false;
  const bool constant = !follow || (inside && !used.formulas[index]);
  if ((!source && !constant && !FormulaOf(*ref, formula, &unparsed)) || (!inside && !value(xlCoerce, ref.get()))) {
    // A formula the spreadsheet itself could not read is the user's to mend, at that cell.
    RecordError(context_, unparsed ? kInterpInvalidExpression : kInterpOleError, L"Range", &at);
    return nullptr;
  }
  CellNode* node = nodes_->FindOrAdd(key);
  if (!node) return nullptr;
  node->SetCellReference(range);
  const XLOPER12& shown = !inside                                ? value.value()
                          : used.values->type() == xltypeMulti ? XlElements(used.values->value())[index]
                                                                : used.values->value();
  ToTypedValue(shown, node->value);
  if (source) {
    node->arraySource = source;
    node->arrayRow = row - row1;
    node->arrayColumn = column - col1;
    node->precedents.AddUnique(source);
  } else if (!formula.empty()) {
    node->SetFormulaText(formula);
  }
  nodes_->cellList.push_back(node);
  return node;
}

CellNode* HostWorkbookReader::ReadArrayNode(IDSHEET sheet, uint8_t number, int32_t row, int32_t column, int32_t& row1,
                                            int32_t& col1) {
  const CellRef at{0, number, row + 1, static_cast<int16_t>(column + 1)};
  // The formula's area: CurrentArray of the cell, late bound (the C API does not tell it).
  std::wstring address = QualifiedText(number, ColumnLetters(column + 1) + std::to_wstring(row + 1));
  VARIANT text, cell, area;
  VariantInit(&cell);
  VariantInit(&area);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocStringLen(address.data(), static_cast<UINT>(address.size()));
  LONG top = 0, left = 0, rows = 0, columns = 0;
  bool found = false;
  if (application_ && text.bstrVal && SUCCEEDED(InvokeMethodByName(application_, L"Range", &cell, 1, &text)) &&
      cell.vt == VT_DISPATCH && cell.pdispVal &&
      SUCCEEDED(GetPropertyByName(cell.pdispVal, L"CurrentArray", &area)) && area.vt == VT_DISPATCH && area.pdispVal) {
    IDispatch* rowsObject = nullptr;
    IDispatch* columnsObject = nullptr;
    found = SUCCEEDED(GetLongPropertyByName(area.pdispVal, L"Row", &top)) &&
            SUCCEEDED(GetLongPropertyByName(area.pdispVal, L"Column", &left)) &&
            SUCCEEDED(GetDispatchPropertyByName(area.pdispVal, L"Rows", &rowsObject)) && rowsObject &&
            SUCCEEDED(GetLongPropertyByName(rowsObject, L"Count", &rows)) &&
            SUCCEEDED(GetDispatchPropertyByName(area.pdispVal, L"Columns", &columnsObject)) && columnsObject &&
            SUCCEEDED(GetLongPropertyByName(columnsObject, L"Count", &columns));
    if (rowsObject) rowsObject->Release();
    if (columnsObject) columnsObject->Release();
  }
  VariantClear(&text);
  VariantClear(&cell);
  VariantClear(&area);
  row1 = top - 1;
  col1 = left - 1;
  const int32_t row2 = row1 + rows - 1, col2 = col1 + columns - 1;
  if (!found || rows < 1 || columns < 1 || row < row1 || row > row2 || column < col1 || column > col2 ||
      PastArrayLimit(rows, columns)) {
    RecordError(context_, kInterpRangeFailure, L"array formula", &at);
    return nullptr;
  }
  const CellRange range{0, number, row1 + 1, static_cast<int16_t>(col1 + 1), row2 + 1, static_cast<int16_t>(col2 + 1)};
  const std::wstring key = Key(number, L"{" + FormatRangeText(range) + L"}");
  if (CellNode* node = nodes_->Find(key)) return node;
  // The formula as its first cell holds it (relative references from there), and every value.
  XlValuePtr first = CellRefOf(sheet, row1, col1);
  const XLREF12 block{row1, row2, col1, col2};
  XlValuePtr ref = NewXlRef(sheet, std::span<const XLREF12>(&block, 1));
  std::wstring formula;
  ExcelAnswer values;
  bool unparsed = false;
  if (!first || !ref || !FormulaOf(*first, formula, &unparsed) || formula.empty() || !values(xlCoerce, ref.get())) {
    // A formula the spreadsheet could not read is the user's to mend, at the cell that holds it.
    const CellRef holder{0, number, row1 + 1, static_cast<int16_t>(col1 + 1)};
    RecordError(context_, unparsed ? kInterpInvalidExpression : kInterpOleError, L"Range", unparsed ? &holder : &at);
    return nullptr;
  }
  std::span<const XLOPER12> elements;
  if (values.type() == xltypeMulti) elements = XlElements(values.value());
  else elements = std::span<const XLOPER12>(&values.value(), 1);
  if (elements.size() != static_cast<size_t>(rows) * static_cast<size_t>(columns)) {
    RecordError(context_, kInterpOleError, L"Range", &at);
    return nullptr;
  }
  CellNode* node = nodes_->FindOrAdd(key);
  if (!node) return nullptr;
  node->arrayArea = range;
  node->SetFormulaText(formula);
  node->formula->arrayFormula = true;
  if (!node->value.ResizeRange(rows, columns)) return nullptr;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      TypedValue& element = node->value.Element(i, j);
      element.SetContext(context_);
      ToTypedValue(elements[static_cast<size_t>(i) * columns + j], element);
    }
  return node;
}

CellNode* HostWorkbookReader::ReadArea(IDSHEET sheet, int32_t row1, int32_t col1, int32_t row2, int32_t col2,
                                       int32_t tailRows, int32_t tailColumns) {
  if (row1 == row2 && col1 == col2 && tailRows == 0 && tailColumns == 0) return ReadCell(sheet, row1, col1);
  const uint8_t number = SheetNumber(sheet);
  if (number == 0) return nullptr;
  const int32_t rows = row2 - row1 + 1, columns = col2 - col1 + 1;
  const CellRange range{0, number, row1 + 1, static_cast<int16_t>(col1 + 1), row2 + 1, static_cast<int16_t>(col2 + 1)};
  // The node stands for the whole area, tails included; its grid holds the cells read.
  CellRange whole = range;
  whole.lastRow += tailRows;
  whole.lastColumn = static_cast<int16_t>(whole.lastColumn + tailColumns);
  const std::wstring key = Key(number, FormatRangeText(whole));
  if (CellNode* node = nodes_->Find(key)) return node;
  const CellRef at{0, number, row1 + 1, static_cast<int16_t>(col1 + 1)};
  // The cells held are those up to the last row and column in use: past the most an array may
  // hold the area is refused before anything is allocated (the recalculation road reads it).
  if (PastArrayLimit(rows, columns)) {
    RecordError(context_, kInterpRangeFailure, L"range too large", &at);
    return nullptr;
  }
  CellNode* node = nodes_->FindOrAdd(key);
  if (!node) return nullptr;
  node->SetCellReference(whole);
  // The values a band of rows at a time, so that what the spreadsheet hands over at once stays
  // small whatever the area's size. In an area of several bands blank rows share one row: its
  // memory follows the cells in use.
  const int32_t band = static_cast<int32_t>(std::max<int64_t>(1, kCellsReadWhole / columns));
  const bool large = rows > band;
  if (large ? !node->value.ResizeBlankRange(rows, columns, context_) : !node->value.ResizeRange(rows, columns))
    return nullptr;
  for (int32_t top = 0; top < rows; top += band) {
    const int32_t height = std::min(band, rows - top);
    const XLREF12 area{row1 + top, row1 + top + height - 1, col1, col2};
    XlValuePtr ref = NewXlRef(sheet, std::span<const XLREF12>(&area, 1));
    // In an area of several bands, a band the spreadsheet counts no value in (COUNTA) stays blank
    // unread: the reading follows the cells in use.
    if (ref && large) {
      ExcelAnswer count;
      if (count(xlfCounta, ref.get()) && count.type() == xltypeNum && count.value().val.num == 0) continue;
    }
    ExcelAnswer values;
    // One cell (a whole column's blank tail alone) is coerced to its value.
    const bool one = height == 1 && columns == 1;
    if (!ref || !values(xlCoerce, ref.get()) || (values.type() != xltypeMulti && !one)) {
      RecordError(context_, kInterpOleError, L"Range", &at);
      return nullptr;
    }
    std::span<const XLOPER12> elements = values.type() == xltypeMulti ? XlElements(values.value())
                                                                       : std::span<const XLOPER12>(&values.value(), 1);
    if (elements.size() != static_cast<size_t>(height) * static_cast<size_t>(columns)) {
      RecordError(context_, kInterpOleError, L"Range", &at);
      return nullptr;
    }
    for (int32_t i = 0; i < height; ++i) {
      const std::span<const XLOPER12> row = elements.subspan(static_cast<size_t>(i) * columns, columns);
      if (large && std::all_of(row.begin(), row.end(), [](const XLOPER12& e) { return XlBaseType(e) == xltypeNil; }))
        continue;
      for (int32_t j = 0; j < columns; ++j) {
        TypedValue& element = node->value.HeldElement(top + i, j);
        element.SetContext(context_);
        ToTypedValue(row[j], element);
      }
    }
  }
  node->value.SetTail(tailRows, tailColumns);
  if (!FollowsFormulasOn(number)) return node;
  // Formula cells get nodes of their own, precedents of the block, column by column.
  const UsedRange& used = Prefetch(sheet);
  if (used.Holds(row1, col1) && used.Holds(row2, col2)) {
    for (int32_t j = 0; j < columns; ++j)
      for (int32_t i = 0; i < rows; ++i) {
        if (!used.formulas[used.At(row1 + i, col1 + j)]) continue;
        CellNode* member = ReadCell(sheet, row1 + i, col1 + j);
        if (!member) return nullptr;
        node->precedents.AddUnique(member);
      }
    return node;
  }
  return AddFormulaCells(sheet, number, node, row1, col1, row2, col2) ? node : nullptr;
}

bool HostWorkbookReader::AddFormulaCells(IDSHEET sheet, uint8_t number, CellNode* node, int32_t row1, int32_t col1,
                                         int32_t row2, int32_t col2) {
  // A part of the block that holds no formula (a row of coefficients, the variable cells, a blank
  // stretch) is told by one call instead of a look at each cell; a part that holds some is halved,
  // columns first so that the cells come column by column, until its parts are small (where
  // formulas and constants alternate, a look at each cell costs less than more halving).
  constexpr int64_t kCellsWorthOneCall = 8, kCellsWorthHalving = 64;
  const int64_t cells = static_cast<int64_t>(row2 - row1 + 1) * (col2 - col1 + 1);
  FormulaShare share = FormulaShare::kUnknown;
  if (cells >= kCellsWorthOneCall) {
    share = FormulasIn(CellRange{0, number, row1 + 1, static_cast<int16_t>(col1 + 1), row2 + 1,
                                 static_cast<int16_t>(col2 + 1)});
    if (share == FormulaShare::kNone) return true;
    if (share == FormulaShare::kSome && cells < kCellsWorthHalving) share = FormulaShare::kUnknown;
    if (share == FormulaShare::kSome && col2 > col1) {
      const int32_t middle = col1 + (col2 - col1) / 2;
      return AddFormulaCells(sheet, number, node, row1, col1, row2, middle) &&
             AddFormulaCells(sheet, number, node, row1, middle + 1, row2, col2);
    }
    if (share == FormulaShare::kSome) {
      const int32_t middle = row1 + (row2 - row1) / 2;
      return AddFormulaCells(sheet, number, node, row1, col1, middle, col2) &&
             AddFormulaCells(sheet, number, node, middle + 1, col1, row2, col2);
    }
  }
  // A small part, or one the object model cannot tell (without it), is looked at cell by cell; each
  // cell of a part that holds formulas only is read.
  XlValuePtr code = NewXlInt(48);
  for (int32_t column = col1; column <= col2; ++column)
    for (int32_t row = row1; row <= row2; ++row) {
      if (share != FormulaShare::kAll) {
        XlValuePtr cell = CellRefOf(sheet, row, column);
        ExcelAnswer hasFormula;
        if (!cell || !hasFormula(xlfGetCell, code.get(), cell.get())) return false;
        if (!hasFormula.IsTrue()) continue;
      }
      CellNode* member = ReadCell(sheet, row, column);
      if (!member) return false;
      node->precedents.AddUnique(member);
    }
  return true;
}

HostWorkbookReader::FormulaShare HostWorkbookReader::FormulasIn(const CellRange& range) const {
  if (!application_) return FormulaShare::kUnknown;
  const std::wstring address = QualifiedText(range.sheet, FormatRangeText(range));
  VARIANT text, cells, hasFormula;
  VariantInit(&cells);
  VariantInit(&hasFormula);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocStringLen(address.data(), static_cast<UINT>(address.size()));
  FormulaShare share = FormulaShare::kUnknown;
  // HasFormula of the range: FALSE when no cell holds a formula, TRUE when all do, null when mixed.
  if (text.bstrVal && SUCCEEDED(InvokeMethodByName(application_, L"Range", &cells, 1, &text)) &&
      cells.vt == VT_DISPATCH && cells.pdispVal && SUCCEEDED(GetPropertyByName(cells.pdispVal, L"HasFormula", &hasFormula))) {
    if (hasFormula.vt == VT_BOOL) share = hasFormula.boolVal == VARIANT_FALSE ? FormulaShare::kNone : FormulaShare::kAll;
    else if (hasFormula.vt == VT_NULL) share = FormulaShare::kSome;
  }
  VariantClear(&text);
  VariantClear(&cells);
  VariantClear(&hasFormula);
  return share;
}

std::vector<std::wstring_view> IntersectionParts(std::wstring_view text) {
  std::vector<std::wstring_view> parts;
  bool quoted = false;
  int32_t brackets = 0;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    const wchar_t c = i < text.size() ? text[i] : L' ';
    // A quoted sheet name ends at "'!" (the lexer has read its doubled apostrophes as one); a
    // table reference's brackets hold blanks of their own ("[#this row]").
    if (!quoted && c == L'\'') quoted = true;
    else if (quoted && c == L'\'' && i + 1 < text.size() && text[i + 1] == L'!') quoted = false;
    if (c == L'[') ++brackets;
    if (c == L']' && brackets > 0) --brackets;
    if (quoted || brackets > 0 || (c != L' ' && c != L'\t')) continue;
    if (i > start) parts.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

bool HostWorkbookReader::TextReference(std::wstring_view qualified, ExcelAnswer& ref) {
  XlValuePtr given = NewXlText(qualified), a1 = NewXlBool(true);
  return given && ref(xlfTextref | xlIntl, given.get(), a1.get()) && ref.type() == xltypeRef;
}

const std::wstring* HostWorkbookReader::NameDefinition(const std::wstring& qualified) {
  // A name's definition does not depend on the cell that uses it: asked once, a text that names
  // none remembered as such.
  auto [it, added] = nameDefinitions_.try_emplace(qualified);
  if (added) {
    XlValuePtr name = NewXlText(qualified);
    ExcelAnswer definition;
    if (name && definition(xlfGetName | xlIntl, name.get()) && definition.type() == xltypeStr)
      it->second = std::wstring(XlText(definition.value()));
  }
  return it->second ? &*it->second : nullptr;
}

HostWorkbookReader::NameTarget HostWorkbookReader::NameReference(uint8_t sheetNumber, const std::wstring& qualified,
                                                                ExcelAnswer& ref) {
  // Its definition must be a reference and nothing more, or a name whose definition is: a formula
  // that yields one (OFFSET over a count) is computed as a formula, since what it yields may
  // change. A relative name (RC[-1]) names the cells relative to the cell that uses it, so the
  // conversion is made at every use. A name in a definition is looked up from the sheet of the
  // formula that uses the first, as the spreadsheet does.
  namesFollowed_ = 0;
  const CellRef* at = context_ ? context_->currentCell : nullptr;
  const IDSHEET sheet = at ? SheetOf(at->sheet) : 0;
  std::wstring name = qualified;
  for (int32_t depth = 1;; ++depth) {
    const std::wstring* definition = NameDefinition(name);
    if (!definition) return NameTarget::kOther;
    if (depth > kMaxNameDepth) return NameTarget::kTooDeep;
    XlValuePtr r1c1 = NewXlText(*definition), no = NewXlBool(false), yes = NewXlBool(true);
    XlValuePtr missing = NewXlMissing(), base = sheet ? CellRefOf(sheet, at->row - 1, at->column - 1) : nullptr;
    ExcelAnswer a1;
    if (!r1c1 || !no || !yes || !missing ||
        !(base ? a1(xlfFormulaConvert | xlIntl, r1c1.get(), no.get(), yes.get(), missing.get(), base.get())
               : a1(xlfFormulaConvert | xlIntl, r1c1.get(), no.get(), yes.get())) ||
        a1.type() != xltypeStr)
      return NameTarget::kOther;
    std::wstring_view text = XlText(a1.value());
    while (!text.empty() && (text.front() == L'=' || text.front() == L' ')) text.remove_prefix(1);
    if (text.empty()) return NameTarget::kOther;
    if (TextReference(text, ref)) {
      namesFollowed_ = depth;
      return NameTarget::kReference;
    }
    name = QualifiedText(sheetNumber, text);
  }
}

bool HostWorkbookReader::SingleArea(const XLOPER12& reference, const CellRef* at, XLREF12& area) {
  const std::span<const XLREF12> areas = XlAreas(reference);
  if (areas.size() != 1) {
    RecordError(context_, kInterpMultiArea, {}, at);
    return false;
  }
  area = areas.front();
  return true;
}

CellNode* HostWorkbookReader::ReadClippedArea(IDSHEET sheet, XLREF12 area) {
  int32_t tailRows = 0, tailColumns = 0;
  ClipToUsedRange(sheet, area, tailRows, tailColumns);
  return ReadArea(sheet, area.rwFirst, area.colFirst, area.rwLast, area.colLast, tailRows, tailColumns);
}

CellNode* HostWorkbookReader::ReadReference(const XLOPER12& reference, const CellRef* at) {
  XLREF12 area{};
  return SingleArea(reference, at, area) ? ReadClippedArea(reference.val.mref.idSheet, area) : nullptr;
}

CellNode* HostWorkbookReader::ErrorNode(int32_t error) {
  CellNode* node = nodes_->FindOrAdd(ConstantLiteralKey(kKindError, ErrorValueReal(error)));
  if (node && node->value.kind() != kKindError) node->value.SetError(error);
  return node;
}

CellNode* HostWorkbookReader::ReadIntersection(int32_t sheetIndex, const std::vector<std::wstring_view>& parts) {
  const CellRef* at = context_ ? context_->currentCell : nullptr;
  IDSHEET sheet = 0;
  XLREF12 common{};
  bool disjoint = false;
  int32_t namesFollowed = 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    const std::wstring qualified = QualifiedText(static_cast<uint8_t>(sheetIndex), RequotedReference(parts[k]));
    ExcelAnswer ref;
    if (!TextReference(qualified, ref)) {
      const NameTarget named = NameReference(static_cast<uint8_t>(sheetIndex), qualified, ref);
      if (named == NameTarget::kTooDeep) return ErrorNode(kSheetErrorRef);
      if (named != NameTarget::kReference) {
        RecordError(context_, kInterpUndefinedIdentifier, parts[k], at);
        return nullptr;
      }
      namesFollowed = std::max(namesFollowed, namesFollowed_);
    }
    XLREF12 a{};
    if (!SingleArea(ref.value(), at, a)) return nullptr;
    if (k == 0) {
      sheet = ref.value().val.mref.idSheet;
      common = a;
      continue;
    }
    // Areas that do not meet, or lie on two sheets, have no cell in common: #NULL!.
    common = {std::max(common.rwFirst, a.rwFirst), std::min(common.rwLast, a.rwLast),
              std::max(common.colFirst, a.colFirst), std::min(common.colLast, a.colLast)};
    if (ref.value().val.mref.idSheet != sheet || common.rwFirst > common.rwLast || common.colFirst > common.colLast)
      disjoint = true;
  }
  // The cells in common are clipped to the used range as a single reference's are ("b:c c:d" is
  // column C in use), once the areas have met in full.
  namesFollowed_ = namesFollowed;
  return disjoint ? ErrorNode(kSheetErrorNull) : ReadClippedArea(sheet, common);
}

CellNode* HostWorkbookReader::ReadCellNode(int32_t bookNumber, int32_t sheetIndex, std::wstring_view text) {
  namesFollowed_ = 0;
  if (!nodes_ || (context_ && context_->errorCount != 0)) return nullptr;
  const CellRef* at = context_ ? context_->currentCell : nullptr;
  if (bookNumber != 0) {
    RecordError(context_, kInterpOleError, L"Workbook Index !", at);
    return nullptr;
  }
  // A sheet the reader never numbered would leave the text to be read on the active sheet.
  if (sheetIndex < 0 || static_cast<size_t>(sheetIndex) > sheets_.size()) {
    RecordError(context_, kInterpOleError, L"Worksheet Index !", at);
    return nullptr;
  }
  if (IsExternalReference(text)) {
    // The cells of another workbook are constants of the model, read from the book itself: a
    // closed book is opened for reading. A book that cannot be opened is an error naming it, not
    // the values the link last saved.
    // A book's name may hold brackets, a sheet's never: the book ends at the last one before the "!".
    const size_t open = text.find(L'['), close = text.rfind(L']', text.rfind(L'!'));
    std::wstring reference(text);
    if (open != std::wstring_view::npos && close != std::wstring_view::npos && open < close) {
      std::wstring name;
      size_t folder = text.front() == L'\'' ? 1 : 0;
      const std::wstring path = OpenLinkedBook(std::wstring(text.substr(folder, open - folder)) +
                                                   std::wstring(text.substr(open + 1, close - open - 1)), name);
      if (name.empty()) {
        const size_t slash = path.find_last_of(L"/\\");
        RecordFunctionError(context_, kInterpExternalWorkbook, slash == std::wstring::npos ? path : path.substr(slash + 1), at);
        return nullptr;
      }
      // The reference as the open book's: "'[Other.xlsx]prices'!a1".
      std::wstring_view after = text.substr(close + 1);
      const size_t bang = after.find(L'!');
      std::wstring_view sheet = after.substr(0, bang == std::wstring_view::npos ? 0 : bang);
      if (!sheet.empty() && sheet.back() == L'\'') sheet.remove_suffix(1);
      reference = L"'[" + name + L"]" + std::wstring(sheet) + L"'" +
                  std::wstring(bang == std::wstring_view::npos ? after : after.substr(bang));
    }
    if (CellNode* node = ReadExternalNode(reference)) return node;
    RecordError(context_, kInterpExternalWorkbook, text, at);
    return nullptr;
  }
  const std::wstring qualified = QualifiedText(static_cast<uint8_t>(sheetIndex), RequotedReference(text));
  // The intersection operator, a blank between references ("b4:d4 c3:c10"): the cells both hold.
  const std::vector<std::wstring_view> parts = IntersectionParts(text);
  if (parts.size() > 1) return ReadIntersection(sheetIndex, parts);
  if (IsTableReferenceText(text)) return ReadTableReference(text, at);
  ExcelAnswer ref;
  if (TextReference(qualified, ref)) return ReadReference(ref.value(), at);
  // A defined name over cells stands for those cells: read like the reference it is, so that it
  // serves as any reference does (a function's range argument, variable cells among its cells). A
  // name over several areas is refused as such a reference is. Names past the spreadsheet's depth
  // are #REF!, a value of the formula as there.
  switch (NameReference(static_cast<uint8_t>(sheetIndex), qualified, ref)) {
    case NameTarget::kReference: return ReadReference(ref.value(), at);
    case NameTarget::kTooDeep: return ErrorNode(kSheetErrorRef);
    case NameTarget::kOther: break;
  }
  // A defined name, as the formula's own sheet sees it: that sheet's name of this name first, else
  // the workbook's. Its refers-to formula, read in A1 form, and its value. The node is keyed by the
  // sheet it was seen from, so a name two sheets define apart gives two nodes.
  const std::wstring key = Key(static_cast<uint8_t>(sheetIndex), std::wstring(text));
  if (CellNode* node = nodes_->Find(key)) return node;
  if (const std::wstring* refersTo = NameDefinition(qualified)) {
    const std::wstring_view definition = *refersTo;
    std::wstring formula(definition);
    if (!definition.empty() && definition.front() == L'=') {
      XlValuePtr r1c1 = NewXlText(definition), no = NewXlBool(false), yes = NewXlBool(true);
      ExcelAnswer converted;
      if (!r1c1 || !converted(xlfFormulaConvert | xlIntl, r1c1.get(), no.get(), yes.get()) ||
          converted.type() != xltypeStr) {
        RecordError(context_, kInterpOleError, text, at);
        return nullptr;
      }
      formula = XlText(converted.value());
    }
    XlValuePtr name = NewXlText(qualified);
    ExcelAnswer value;
    if (!name || !value(xlfEvaluate | xlIntl, name.get())) {
      RecordError(context_, kInterpOleError, text, at);
      return nullptr;
    }
    CellNode* node = nodes_->FindOrAdd(key);
    if (!node) return nullptr;
    node->SetFormulaText(formula);
    // The spreadsheet computes a name's definition as an array (NetProfit = B5:D5-B6:D6 is the
    // row of differences), and so does the interpreter; its value is kept whole, array included.
    if (node->formula) node->formula->definedName = true;
    node->value.SetContext(context_);
    if (value.type() == xltypeRef || value.type() == xltypeSRef) {
      ExcelAnswer coerced;
      if (coerced(xlCoerce, const_cast<XLOPER12*>(&value.value()))) XlValueToTypedValue(coerced.value(), node->value);
    } else {
      XlValueToTypedValue(value.value(), node->value);
    }
    return node;
  }
  // A table's name alone stands for its data rows.
  if (text.find(L'!') == std::wstring_view::npos) {
    XlValuePtr data = NewXlText(std::wstring(text) + L"[#data]");
    ExcelAnswer area;
    if (data && area(xlfEvaluate | xlIntl, data.get()) && area.type() == xltypeRef) return ReadReference(area.value(), at);
  }
  RecordError(context_, kInterpUndefinedIdentifier, text, at);
  return nullptr;
}

CellNode* HostWorkbookReader::ReadExternalNode(std::wstring_view text) {
  const std::wstring key(text);
  if (CellNode* node = nodes_->Find(key)) return node;
  XlValuePtr given = NewXlText(RequotedReference(text));
  ExcelAnswer answer;
  if (!given || !answer(xlfEvaluate | xlIntl, given.get())) return nullptr;
  ExcelAnswer coerced;
  const XLOPER12* value = &answer.value();
  if (answer.type() == xltypeRef || answer.type() == xltypeSRef) {
    if (!coerced(xlCoerce, const_cast<XLOPER12*>(value))) return nullptr;
    value = &coerced.value();
  }
  // An error in place of the whole reference means the spreadsheet could not read it.
  if (XlBaseType(*value) == xltypeErr && value->val.err == xlerrRef) return nullptr;
  CellNode* node = nodes_->FindOrAdd(key);
  if (!node) return nullptr;
  node->value.SetContext(context_);
  if (!XlValueToTypedValue(*value, node->value)) return nullptr;
  return node;
}

bool HostWorkbookReader::ReadFormulaTexts(const CellRange& range, std::vector<std::wstring>& texts) const {
  texts.clear();
  const IDSHEET sheet = SheetOf(range.sheet);
  if (range.book != 0 || sheet == 0 || range.firstRow < 1 || range.firstColumn < 1 || range.lastRow < range.firstRow ||
      range.lastColumn < range.firstColumn)
    return false;
  for (int32_t row = range.firstRow - 1; row < range.lastRow; ++row)
    for (int32_t column = range.firstColumn - 1; column < range.lastColumn; ++column) {
      XlValuePtr cell = CellRefOf(sheet, row, column);
      std::wstring formula;
      if (!cell || !FormulaOf(*cell, formula)) return false;
      if (formula.empty()) {
        // A constant: its text as the spreadsheet shows it in the formula bar.
        ExcelAnswer constant;
        if (!constant(xlfGetFormula | xlIntl, cell.get()) || constant.type() != xltypeStr) return false;
        formula = XlText(constant.value());
      }
      texts.push_back(std::move(formula));
    }
  return true;
}

CellNode* HostWorkbookReader::ReadRangeNode(const CellRange& range) {
  const IDSHEET sheet = SheetOf(range.sheet);
  if (!nodes_ || range.book != 0 || sheet == 0) return nullptr;
  // A whole column named at run time (INDIRECT, OFFSET) is held as one read from a formula is.
  return ReadClippedArea(sheet,
                         XLREF12{range.firstRow - 1, range.lastRow - 1, range.firstColumn - 1, range.lastColumn - 1});
}

bool HostTextConverter::IsTransitionEvalSheet(uint8_t book, uint8_t sheet) {
  return reader && reader->IsTransitionEvalSheet(book, sheet);
}

bool HostTextConverter::CoerceText(int32_t mode, std::wstring_view text, TypedValue& out, const CellRef* cell) {
  if (mode == kCoerceZero || (cell && IsTransitionEvalSheet(cell->book, cell->sheet))) {
    out.SetInteger(0);
    return true;
  }
  if (mode != kCoerceNumber && mode != kCoerceDate && mode != kCoerceNumberElseDate) return false;
  XlValuePtr given = NewXlText(text);
  if (!given) return false;
  // A number as the spreadsheet reads one in its International settings: its own coercion of a
  // text to a number, which reads no dates.
  auto number = [&](double& x) {
    XLOPER12 type{};
    type.xltype = xltypeInt;
    type.val.w = xltypeNum;
    ExcelAnswer coerced;
    if (!coerced(xlCoerce, given.get(), &type) || coerced.type() != xltypeNum) return false;
    x = coerced.value().val.num;
    return true;
  };
  // A date, a time or both: the serial VALUE gives for a text that is no number.
  auto dateTime = [&](double& x) {
    ExcelAnswer serial;
    if (!serial(xlfValue, given.get()) || serial.type() != xltypeNum) return false;
    x = serial.value().val.num;
    return true;
  };
  double x = 0;
  if (mode == kCoerceDate) {
    // The date alone, in whole days.
    if (!dateTime(x)) return false;
    x = std::trunc(x);
  } else if (!number(x) && (mode == kCoerceNumber || !dateTime(x))) {
    return false;
  }
  // Integer when whole, as a number typed in a cell.
  if (x == std::trunc(x) && std::fabs(x) <= 2147483647.0) out.SetScalar(kKindInteger, x);
  else out.SetReal(x);
  return true;
}

}  // namespace interp
