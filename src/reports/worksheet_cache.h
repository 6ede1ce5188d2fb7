// The report writers' cell writer: a sparse grid of values addressed by 1-based sheet row and
// column, held in 32 x 32 blocks that each reach the sheet in one Value2 assignment, plus queued
// table formats, heading cells and outline groups, all written by one Flush.
#pragma once

#include <ole2.h>
#include <afx.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hostbridge/excel_workbook.h"

namespace Ambrel::Reports {

// One block: a locked 32 x 32 VT_VARIANT array, dimension 1 rows, dimension 2 columns, cell (r, c)
// at data[rows * c + r].
class CSafeArrayCacheEntry {
 public:
  static constexpr int32_t kSize = 32;
  CSafeArrayCacheEntry();
  CSafeArrayCacheEntry(const CSafeArrayCacheEntry&) = delete;
  CSafeArrayCacheEntry& operator=(const CSafeArrayCacheEntry&) = delete;
  virtual ~CSafeArrayCacheEntry();

  // Stores the value (taking it over); a value that converts to a number is stored as the number.
  void SetItem(int32_t row, int32_t column, VARIANT value);
  VARIANT GetItem(int32_t row, int32_t column);
  // The block's own array carried by value (no copy); the block stays its owner.
  VARIANT Detach();
  void ClearItems();

 private:
  VARIANT* Cells();
  SAFEARRAY* m_array = nullptr;
  VARIANT* m_data = nullptr;
  int32_t m_rows = kSize;
  int32_t m_columns = kSize;
};

class CWorksheetCache {
 public:
  CWorksheetCache() = default;
  CWorksheetCache(const CWorksheetCache&) = delete;
  CWorksheetCache& operator=(const CWorksheetCache&) = delete;
  virtual ~CWorksheetCache() = default;

  void SetValue(int32_t row, int32_t column, const VARIANT& value);
  void SetNumber(int32_t row, int32_t column, double value);
  void SetText(int32_t row, int32_t column, const wchar_t* text);
  void SetTextA(int32_t row, int32_t column, const char* text);
  VARIANT GetValue(int32_t row, int32_t column);
  // Moves rows r and below one row down (values and heading marks), leaving row r empty texts.
  void InsertRow(int32_t row);
  void AddAutoFormat(const wchar_t* range, const VARIANT& format);
  void AddAutoFormatA(const char* range, const VARIANT& format);
  void AddGroup(const wchar_t* range);
  void AddGroupA(const char* range);
  void AddHeadingCell(int32_t row, int32_t column);
  // A data cell shown in bold (after the table formats, which would reset it).
  void AddBoldCell(int32_t row, int32_t column);
  // A number format for one cell, moved down with its value by InsertRow.
  void AddNumberFormat(int32_t row, int32_t column, const VARIANT& format);
  // Writes the blocks, then the number formats, table formats, heading cells and groups, to the sheet.
  void Flush(Excel::CExcelWorksheet& sheet);

  int32_t LastRow() const { return m_lastRow; }        // highest 0-based row written
  int32_t LastColumn() const { return m_lastColumn; }  // highest 0-based column written

 private:
  CSafeArrayCacheEntry& Block(int32_t row, int32_t column, bool create);
  std::map<uint64_t, std::unique_ptr<CSafeArrayCacheEntry>> m_blocks;
  std::vector<std::pair<std::wstring, VARIANT>> m_autoFormats;
  std::vector<std::wstring> m_groups;
  int32_t m_lastRow = 0;
  int32_t m_lastColumn = 0;
  std::vector<std::pair<int32_t, int32_t>> m_headingCells;  // (column, row)
  std::vector<std::pair<int32_t, int32_t>> m_boldCells;     // (column, row)
  struct CellFormat {
    int32_t row, column;
    std::wstring format;
  };
  std::vector<CellFormat> m_numberFormats;
};

}  // namespace Ambrel::Reports
