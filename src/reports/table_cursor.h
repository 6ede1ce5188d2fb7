// Where the next row of a report table goes: down the sheet from a table's headings, and, when the
// next row would reach the sheet's row limit, on in fresh columns to the right (8 further), under a
// repeated title and headings near the top. Tables continued so never overlap each other or the
// header, keep their rows in order, and write nothing at or past the limit.
#pragma once

#include <afx.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "reports/worksheet_cache.h"

namespace Ambrel::Reports {

class TableCursor {
 public:
  // Continued tables put their title in row kContinuedTitleRow and headings in the row after it.
  static constexpr int32_t kContinuedTitleRow = 9;
  static constexpr int32_t kColumnStep = 8;
  TableCursor(CWorksheetCache& cache, int32_t rowLimit, int32_t firstRow)
      : m_cache(cache), m_limit(rowLimit), m_row(firstRow) {}

  int32_t Row() const { return m_row; }
  // The sheet column of table column `column` (1 = A) in the current column block.
  int32_t Column(int32_t column) const { return column + m_offset; }
  int32_t Offset() const { return m_offset; }
  bool Continued() const { return m_offset > 0; }

  // Starts a table: a title in column A of the current row (none when empty), then `headings` from
  // column B in the next row (none when empty); data follow. Moves on to fresh columns first when
  // the title, headings and one data row would not fit.
  void BeginTable(const CString& title, const std::vector<CString>& headings, int32_t width);
  // The same with several heading rows, from the top down; empty texts leave their cells empty.
  void BeginTableRows(const CString& title, const std::vector<std::vector<CString>>& headingRows, int32_t width);
  // The next data row; continues the table to the right when it would reach the limit.
  void NextRow();
  // Skips rows (empty rows between blocks) without continuing a table.
  void Skip(int32_t rows) { m_row += rows; }
  // Queues the table format of every part of the current table (first row to the last data row).
  void EndTable();
  // Formats the table's parts as separate column groups (table columns, 2 = B, first to last) in
  // place of one block over its whole width; for tables with empty spacer columns.
  void SetFormatGroups(std::vector<std::pair<int32_t, int32_t>> groups) { m_formatGroups = std::move(groups); }

 private:
  void WriteHeadings();
  void QueuePart();
  CWorksheetCache& m_cache;
  int32_t m_limit;
  int32_t m_row;
  int32_t m_offset = 0;
  int32_t m_width = 0;
  int32_t m_partFirstRow = 0;  // the headings row of the table's current part
  CString m_title;
  std::vector<std::vector<CString>> m_headings;
  std::vector<std::pair<int32_t, int32_t>> m_formatGroups;
};

// The table format of every report table (AutoFormat's List 3).
VARIANT ListFormat();
// The letters of a 1-based column ("A", "Z", "AA").
CString ColumnLetters(int32_t column);
// "$B$5:$E$9"-style text of a rectangle (1-based rows and columns).
CString RectangleAddress(int32_t top, int32_t left, int32_t bottom, int32_t right);

}  // namespace Ambrel::Reports
