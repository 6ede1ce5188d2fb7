/*
 * Finds the text that captions a cell by walking back along its row or column, and remembers what
 * each walk learned. GetLabel picks the entry for the sheet's name, then the one for the line, and
 * FindLabel answers from that line's stretches or reads cells toward position 1. Entries are not
 * dropped or refreshed, so a label edited on the sheet after it was read is not noticed.
 */
#include "reports/label_cache.h"

namespace Ambrel::Reports {

bool CRowColItems::ReadLabel(Excel::CExcelWorksheet& sheet, int32_t position, std::wstring& text) {
  const int32_t row = m_orientation == 0 ? m_line : position;
  const int32_t column = m_orientation == 0 ? position : m_line;
  VARIANT value = sheet.GetRange(L"A1").GetItemRC(row, column).GetValue2();
  // Numbers, blanks and error values are no labels, so the walk passes over them.
  const bool label = value.vt == VT_BSTR;
  if (label) text.assign(value.bstrVal ? value.bstrVal : L"", value.bstrVal ? SysStringLen(value.bstrVal) : 0);
  VariantClear(&value);
  return label;
}

// With text at 2, asking for 5 reads 4, 3 and 2 and stores (2, 5]. Asking for 8 then reads 7, 6
// and 5 and stops at 4, which that stretch covers. Position 1 reads nothing and gets an empty
// label.
std::wstring CRowColItems::FindLabel(Excel::CExcelWorksheet& sheet, int32_t position) {
  // A stretch (lo, hi] with lo < p < hi knows p's answer; p = hi was asked but its own cell not read.
  const auto known = [this](int32_t p) -> const Stretch* {
    auto it = m_stretches.upper_bound(p);
    return it != m_stretches.end() && it->second.label < p ? &it->second : nullptr;
  };
  if (auto it = m_stretches.find(position); it != m_stretches.end()) return it->second.text;
  if (const Stretch* s = known(position)) return s->text;
  Stretch found{0, std::wstring()};
  for (int32_t p = position - 1; p > 0; --p) {
    if (const Stretch* s = known(p)) {
      found = *s;
      break;
    }
    std::wstring text;
    if (ReadLabel(sheet, p, text)) {
      found = Stretch{p, std::move(text)};
      break;
    }
  }
  m_stretches[position] = found;
  return found.text;
}

std::wstring CRowColCache::GetLabel(Excel::CExcelRange& range) {
  IDispatch* sheetDispatch = range.GetWorksheet();
  Excel::CExcelWorksheet sheet(sheetDispatch, TRUE);
  const std::wstring name(sheet.GetName().GetString());
  const int32_t row = range.GetRow();
  const int32_t column = range.GetColumn();
  CWorksheetList* list = nullptr;
  for (auto& s : m_sheets)
    if (s->name == name) list = s.get();
  if (!list) {
    m_sheets.push_back(std::make_unique<CWorksheetList>(CWorksheetList{name, sheet, {}}));
    list = m_sheets.back().get();
  }
  const int32_t line = m_orientation == 0 ? row : column;
  const int32_t position = m_orientation == 0 ? column : row;
  auto& items = list->lines[line];
  if (!items) items = std::make_unique<CRowColItems>(m_orientation, line);
  return items->FindLabel(list->sheet, position);
}

}  // namespace Ambrel::Reports
