/*
 * Turns cell positions into lower-case A1 text and rewrites the own-row item of table references,
 * by work on the text alone. FormatRangeText builds each corner with ColumnLetters; TableRowAsData
 * puts the data rows in place of the own-row item and reports through thisRow that it did.
 */
#include "interp/frontend/workbook_reader.h"

#include <cwctype>

namespace interp {

std::wstring ColumnLetters(int32_t column) {
  std::wstring letters;
  // Letters have no zero digit, so 1 is taken off before each division: 28 gives 'b' (27 % 26 =
  // 1), then 27 / 26 = 1 gives 'a', together "ab". Zero or less gives an empty text.
  for (int32_t c = column; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<wchar_t>(L'a' + (c - 1) % 26));
  return letters;
}

std::wstring WorkbookReader::FormatRangeText(const CellRange& range) const {
  std::wstring text = ColumnLetters(range.firstColumn) + std::to_wstring(range.firstRow);
  if (range.lastRow != range.firstRow || range.lastColumn != range.firstColumn)
    text += L":" + ColumnLetters(range.lastColumn) + std::to_wstring(range.lastRow);
  return text;
}

bool IsTableReferenceText(std::wstring_view text) {
  return text.find(L'[') != std::wstring_view::npos && text.find(L'!') == std::wstring_view::npos;
}

std::wstring TableRowAsData(std::wstring_view brackets, bool& thisRow) {
  thisRow = false;
  if (brackets.size() < 2 || brackets.front() != L'[' || brackets.back() != L']') return std::wstring(brackets);
  auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  std::wstring_view inner = brackets.substr(1, brackets.size() - 2);
  while (!inner.empty() && blank(inner.front())) inner.remove_prefix(1);
  if (!inner.empty() && inner.front() == L'@') {
    // "[@]" the whole row, "[@cost]" one column, "[@[a]:[c]]" columns, "[@[cost]]".
    thisRow = true;
    std::wstring_view rest = inner.substr(1);
    while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) return L"[#data]";
    if (rest.front() == L'[') return L"[[#data]," + std::wstring(rest) + L"]";
    return L"[[#data],[" + std::wstring(rest) + L"]]";
  }
  // "[#this row]" as an item, or the whole of "[#this row]"; an escaped "'#" is a column's name.
  static constexpr std::wstring_view kThisRow = L"#this row";
  std::wstring out;
  for (size_t i = 0; i < brackets.size();) {
    // The "[" must stand right before the item and must not itself be escaped by an apostrophe;
    // otherwise the text is copied as it is.
    bool match = i + kThisRow.size() <= brackets.size() && i > 0 && brackets[i - 1] == L'[' &&
                 (i < 2 || brackets[i - 2] != L'\'');
    for (size_t k = 0; match && k < kThisRow.size(); ++k)
      match = std::towlower(static_cast<wint_t>(brackets[i + k])) == static_cast<wint_t>(kThisRow[k]);
    if (match) {
      thisRow = true;
      out += L"#data";
      i += kThisRow.size();
    } else {
      out += brackets[i++];
    }
  }
  return out;
}

}  // namespace interp
