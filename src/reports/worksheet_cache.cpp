/*
 * Collects cell values in memory and writes them to an Excel sheet one 32 x 32 block at a time.
 * The setters copy the caller's VARIANT and hand the copy to the block that covers the cell, which
 * is created on its first write. Formats, marks and groups wait in lists until Flush, which writes
 * the values before them. Flush empties neither blocks nor lists, so a second call would write the
 * same content again.
 */
#include "reports/worksheet_cache.h"

#include "hostbridge/com_exception.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/text_helpers.h"

namespace Ambrel::Reports {

namespace {

void ThrowIfFailed(HRESULT hr) {
  if (FAILED(hr)) throw Excel::CComException(hr);
}

VARIANT Empty() {
  VARIANT v;
  VariantInit(&v);
  return v;
}

// Null becomes an empty text. The caller owns the BSTR and has to clear it.
VARIANT TextVariant(const wchar_t* text) {
  VARIANT v = Empty();
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text ? text : L"");
  if (!v.bstrVal) throw Excel::CComException(E_OUTOFMEMORY);
  return v;
}

}  // namespace

CSafeArrayCacheEntry::CSafeArrayCacheEntry() {
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(kSize), 0}, {static_cast<ULONG>(kSize), 0}};
  m_array = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!m_array) throw Excel::CComException(E_OUTOFMEMORY);
  // Held for the block's whole life, beside the lock that Cells takes. A locked array cannot be
  // destroyed, so the destructor gives up both before SafeArrayDestroy.
  SafeArrayLock(m_array);
  VARIANT* cells = Cells();
  for (int32_t i = 0; i < m_rows * m_columns; ++i) VariantInit(&cells[i]);
}

CSafeArrayCacheEntry::~CSafeArrayCacheEntry() {
  ClearItems();
  SafeArrayUnlock(m_array);
  SafeArrayDestroy(m_array);
}

VARIANT* CSafeArrayCacheEntry::Cells() {
  // Access is taken once and the pointer kept. Detach and ClearItems give it back and null the
  // pointer, so the next call takes it anew.
  if (!m_data) {
    void* data = nullptr;
    ThrowIfFailed(SafeArrayAccessData(m_array, &data));
    m_data = static_cast<VARIANT*>(data);
  }
  return m_data;
}

void CSafeArrayCacheEntry::SetItem(int32_t row, int32_t column, VARIANT value) {
  // Rows vary fastest, as a SAFEARRAY's first dimension does: row 2, column 3 lies at 32 * 3 + 2 =
  // 98.
  VARIANT& cell = Cells()[m_rows * column + row];
  VariantClear(&cell);
  // A failed conversion leaves the value as it was, so "abc" stays text while "12" becomes the
  // number 12. Empty values are kept out because they would convert to 0 and fill a blank cell.
  if ((value.vt & VT_TYPEMASK) != VT_EMPTY) VariantChangeType(&value, &value, 0, VT_R8);
  cell = value;  // moved in: the caller's VARIANT is not cleared
}

VARIANT CSafeArrayCacheEntry::GetItem(int32_t row, int32_t column) {
  VARIANT copy = Empty();
  // A deep copy: the caller clears it without touching the block.
  ThrowIfFailed(VariantCopy(&copy, &Cells()[m_rows * column + row]));
  return copy;
}

VARIANT CSafeArrayCacheEntry::Detach() {
  if (m_data) {
    SafeArrayUnaccessData(m_array);
    m_data = nullptr;
  }
  VARIANT v = Empty();
  v.vt = VT_ARRAY | VT_VARIANT;
  // Only the pointer is handed out, so the receiver must not destroy the array; the destructor
  // still does that.
  v.parray = m_array;
  return v;
}

void CSafeArrayCacheEntry::ClearItems() {
  VARIANT* cells = Cells();
  for (int32_t i = 0; i < m_rows * m_columns; ++i) VariantClear(&cells[i]);
  SafeArrayUnaccessData(m_array);
  m_data = nullptr;
}

CSafeArrayCacheEntry& CWorksheetCache::Block(int32_t row, int32_t column, bool create) {
  // The row block goes in the high half and the column block in the low one: row 40, column 35
  // belongs to block (1, 1), where the callers address item (7, 2).
  const uint64_t key = (static_cast<uint64_t>((row - 1) / CSafeArrayCacheEntry::kSize) << 32) |
                       static_cast<uint32_t>((column - 1) / CSafeArrayCacheEntry::kSize);
  auto& block = m_blocks[key];
  if (!block && create) block = std::make_unique<CSafeArrayCacheEntry>();
  return *block;
}

void CWorksheetCache::SetValue(int32_t row, int32_t column, const VARIANT& value) {
  if (row < 1 || column < 1) return;
  // Both extents are 0-based and start at 0, so an empty cache and one with only row 1 written
  // report the same last row. Writing an empty value raises them too.
  m_lastRow = std::max(m_lastRow, row - 1);
  m_lastColumn = std::max(m_lastColumn, column - 1);
  VARIANT copy = Empty();
  ThrowIfFailed(VariantCopy(&copy, &value));
  // SetItem takes the copy over, so it is not cleared here.
  Block(row, column, true).SetItem((row - 1) % CSafeArrayCacheEntry::kSize, (column - 1) % CSafeArrayCacheEntry::kSize,
                                   copy);
}

void CWorksheetCache::SetNumber(int32_t row, int32_t column, double value) {
  VARIANT v = Empty();
  v.vt = VT_R8;
  v.dblVal = value;
  SetValue(row, column, v);
}

void CWorksheetCache::SetText(int32_t row, int32_t column, const wchar_t* text) {
  VARIANT v = TextVariant(text);
  SetValue(row, column, v);
  VariantClear(&v);
}

void CWorksheetCache::SetTextA(int32_t row, int32_t column, const char* text) {
  SetText(row, column, CString(text ? text : "").GetString());
}

VARIANT CWorksheetCache::GetValue(int32_t row, int32_t column) {
  if (row < 1 || column < 1) return Empty();
  const uint64_t key = (static_cast<uint64_t>((row - 1) / CSafeArrayCacheEntry::kSize) << 32) |
                       static_cast<uint32_t>((column - 1) / CSafeArrayCacheEntry::kSize);
  // A lookup with find adds no entry to the map, so reading an unwritten area creates no block.
  auto it = m_blocks.find(key);
  if (it == m_blocks.end() || !it->second) return Empty();
  return it->second->GetItem((row - 1) % CSafeArrayCacheEntry::kSize, (column - 1) % CSafeArrayCacheEntry::kSize);
}

void CWorksheetCache::InsertRow(int32_t row) {
  const int32_t lastColumn = m_lastColumn, lastRow = m_lastRow;
  // Runs from the bottom up, so each row is read before the one above it is moved there. Empty
  // cells are moved as well, because they must wipe what the row below held.
  for (int32_t r = m_lastRow + 1; r >= row; --r)
    for (int32_t c = lastColumn + 1; c >= 1; --c) {
      VARIANT v = GetValue(r, c);
      SetValue(r + 1, c, v);
      VariantClear(&v);
    }
  for (int32_t c = lastColumn + 1; c >= 1; --c) SetText(row, c, L"");
  for (auto& [column, headingRow] : m_headingCells)
    if (headingRow >= row) ++headingRow;
  for (auto& [column, boldRow] : m_boldCells)
    if (boldRow >= row) ++boldRow;
  for (CellFormat& f : m_numberFormats)
    if (f.row >= row) ++f.row;
  // With five rows written (lastRow 4), inserting at row 3 gives 5; inserting at row 10, past the
  // end, gives 9.
  m_lastRow = std::max(lastRow + 1, row - 1);  // the moves above already raised it
}

void CWorksheetCache::AddAutoFormat(const wchar_t* range, const VARIANT& format) {
  // The VARIANT is copied bit by bit, so a format that points to a string or an object must stay
  // alive until Flush.
  m_autoFormats.emplace_back(range ? range : L"", format);
}

void CWorksheetCache::AddAutoFormatA(const char* range, const VARIANT& format) {
  AddAutoFormat(CString(range ? range : "").GetString(), format);
}

void CWorksheetCache::AddGroup(const wchar_t* range) { m_groups.emplace_back(range ? range : L""); }

void CWorksheetCache::AddGroupA(const char* range) { AddGroup(CString(range ? range : "").GetString()); }

void CWorksheetCache::AddHeadingCell(int32_t row, int32_t column) { m_headingCells.emplace_back(column, row); }

void CWorksheetCache::AddBoldCell(int32_t row, int32_t column) { m_boldCells.emplace_back(column, row); }

void CWorksheetCache::AddNumberFormat(int32_t row, int32_t column, const VARIANT& format) {
  // Other types are ignored. The text is copied, so the caller may free its BSTR at once.
  if (format.vt == VT_BSTR && format.bstrVal)
    m_numberFormats.push_back({row, column, std::wstring(format.bstrVal, SysStringLen(format.bstrVal))});
}

void CWorksheetCache::Flush(Excel::CExcelWorksheet& sheet) {
  Excel::CExcelRange cells = sheet.GetRange(L"A1");  // Item(r, c) of A1 is the sheet's cell (r, c)
  constexpr int32_t n = CSafeArrayCacheEntry::kSize;
  for (auto& [key, block] : m_blocks) {
    if (!block) continue;
    // Block (1, 1) covers rows and columns 33 to 64. The whole area is assigned, so cells never
    // set in it are written as empty.
    const int32_t top = static_cast<int32_t>(key >> 32) * n + 1;
    const int32_t left = static_cast<int32_t>(key & 0xFFFFFFFFu) * n + 1;
    Excel::CExcelRange area = Excel::g_excelApp.GetRangeFromCells(cells.GetItemRC(top, left),
                                                                  cells.GetItemRC(top + n - 1, left + n - 1));
    area.PutValue2(block->Detach());
  }
  for (const CellFormat& f : m_numberFormats) {
    VARIANT format = TextVariant(f.format.c_str());
    cells.GetItemRC(f.row, f.column).PutNumberFormat(format);
    VariantClear(&format);
  }
  // COM's marker for an optional argument that was left out.
  VARIANT omitted = Empty();
  omitted.vt = VT_ERROR;
  omitted.scode = DISP_E_PARAMNOTFOUND;
  for (auto& [range, format] : m_autoFormats) {
    VARIANT result = sheet.GetRange(range.c_str()).AutoFormat(format, omitted, omitted, omitted, omitted, omitted, omitted);
    VariantClear(&result);
  }
  // Follows the table formats, which would otherwise replace the font and alignment set here.
  for (auto& [column, row] : m_headingCells) {
    Excel::CExcelRange cell = cells.GetItemRC(row, column);
    Excel::CExcelFont font = cell.GetFont();
    font.PutColorIndex(-4105);
    font.PutBold(TRUE);
    cell.PutHorizontalAlignment(-4131);
  }
  for (auto& [column, row] : m_boldCells) cells.GetItemRC(row, column).GetFont().PutBold(TRUE);
  for (auto& range : m_groups) {
    Excel::CExcelRange area = sheet.GetRange(range.c_str());
    // Rows is asked of the range itself through the worksheet wrapper, so the outline takes in
    // that range's rows.
    VARIANT result = Excel::CExcelWorksheet(area.GetIDispatch(), FALSE).GetRows().Group();
    VariantClear(&result);
  }
}

}  // namespace Ambrel::Reports
