/*
 * Places report tables in the cell cache and queues a table format for each finished part. A begin
 * call sets title, headings and width, NextRow steps past each filled row, and EndTable queues the
 * last part, so it belongs after the last NextRow. The column offset only grows: once a table has
 * moved right, later tables on the same cursor stay there.
 */
#include "reports/table_cursor.h"

namespace Ambrel::Reports {

CString ColumnLetters(int32_t column) {
  CString letters;
  // The letters act as digits 1 to 26 without a zero, hence the minus one in both steps: 28 gives
  // B, then 27 / 26 = 1 puts A in front, "AB".
  for (; column > 0; column = (column - 1) / 26) letters.Insert(0, static_cast<wchar_t>(L'A' + (column - 1) % 26));
  return letters;
}

VARIANT ListFormat() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_INT;
  v.intVal = 12;  // the spreadsheet's List 3 table format
  return v;
}

CString RectangleAddress(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  CString text;
  text.Format(L"$%ls$%d:$%ls$%d", ColumnLetters(left).GetString(), top, ColumnLetters(right).GetString(), bottom);
  return text;
}

void TableCursor::BeginTable(const CString& title, const std::vector<CString>& headings, int32_t width) {
  std::vector<std::vector<CString>> rows;
  if (!headings.empty()) rows.push_back(headings);
  BeginTableRows(title, rows, width);
}

void TableCursor::BeginTableRows(const CString& title, const std::vector<std::vector<CString>>& headingRows,
                                 int32_t width) {
  m_title = title;
  m_headings = headingRows;
  m_width = width;
  // The final 1 is the first data row. With limit 100, a title and one heading row, row 97 still
  // fits (data in 99); row 98 moves on.
  const int32_t needed = (title.IsEmpty() ? 0 : 1) + static_cast<int32_t>(m_headings.size()) + 1;
  if (m_row + needed > m_limit) {
    m_offset += kColumnStep;
    m_row = kContinuedTitleRow;
  }
  if (!title.IsEmpty()) {
    m_cache.SetText(m_row, Column(1), title.GetString());
    ++m_row;
  }
  m_partFirstRow = m_row;
  WriteHeadings();
}

void TableCursor::WriteHeadings() {
  for (const std::vector<CString>& texts : m_headings) {
    for (size_t i = 0; i < texts.size(); ++i)
      if (!texts[i].IsEmpty()) m_cache.SetText(m_row, Column(2 + static_cast<int32_t>(i)), texts[i].GetString());
    ++m_row;
  }
}

void TableCursor::NextRow() {
  ++m_row;
  if (m_row < m_limit) return;
  // Queued before row and offset change, because the range is built from them.
  QueuePart();
  m_offset += kColumnStep;
  m_row = kContinuedTitleRow;
  if (!m_title.IsEmpty()) {
    m_cache.SetText(m_row, Column(1), m_title.GetString());
    ++m_row;
  }
  m_partFirstRow = m_row;
  WriteHeadings();
}

void TableCursor::QueuePart() {
  // m_row is already one past the last filled row, so a part without headings or data is skipped.
  if (m_width <= 0 || m_row - 1 < m_partFirstRow) return;
  VARIANT format = ListFormat();
  if (m_formatGroups.empty()) {
    m_cache.AddAutoFormat(RectangleAddress(m_partFirstRow, Column(2), m_row - 1, Column(1 + m_width)).GetString(),
                          format);
    return;
  }
  for (const auto& [first, last] : m_formatGroups)
    m_cache.AddAutoFormat(RectangleAddress(m_partFirstRow, Column(first), m_row - 1, Column(last)).GetString(), format);
}

void TableCursor::EndTable() { QueuePart(); }

}  // namespace Ambrel::Reports
