#include "reports/table_cursor.h"

namespace Ambrel::Reports {

namespace {

CString ColumnLetters(int32_t column) {
  CString letters;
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

}  // namespace

CString RectangleAddress(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  CString text;
  text.Format(L"$%ls$%d:$%ls$%d", ColumnLetters(left).GetString(), top, ColumnLetters(right).GetString(), bottom);
  return text;
}

void TableCursor::BeginTable(const CString& title, const std::vector<CString>& headings, int32_t width) {
  m_title = title;
  m_headings = headings;
  m_width = width;
  const int32_t needed = (title.IsEmpty() ? 0 : 1) + (headings.empty() ? 0 : 1) + 1;
  if (m_row + needed > m_limit) {
    m_offset += kColumnStep;
    m_row = kContinuedTitleRow;
  }
  if (!title.IsEmpty()) {
    m_cache.SetText(m_row, Column(1), title.GetString());
    ++m_row;
  }
  m_partFirstRow = m_row;
  if (!headings.empty()) WriteHeadings();
}

void TableCursor::WriteHeadings() {
  for (size_t i = 0; i < m_headings.size(); ++i)
    m_cache.SetText(m_row, Column(2 + static_cast<int32_t>(i)), m_headings[i].GetString());
  ++m_row;
}

void TableCursor::NextRow() {
  ++m_row;
  if (m_row < m_limit) return;
  QueuePart();
  m_offset += kColumnStep;
  m_row = kContinuedTitleRow;
  if (!m_title.IsEmpty()) {
    m_cache.SetText(m_row, Column(1), m_title.GetString());
    ++m_row;
  }
  m_partFirstRow = m_row;
  if (!m_headings.empty()) WriteHeadings();
}

void TableCursor::QueuePart() {
  if (m_width <= 0 || m_row - 1 < m_partFirstRow) return;
  VARIANT format = ListFormat();
  m_cache.AddAutoFormat(RectangleAddress(m_partFirstRow, Column(2), m_row - 1, Column(1 + m_width)).GetString(),
                        format);
}

void TableCursor::EndTable() { QueuePart(); }

}  // namespace Ambrel::Reports
