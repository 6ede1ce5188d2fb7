// Cell addresses and numbers as formula text, for programs that write models into workbooks.
#pragma once

#include <cstdio>
#include <string>

namespace solvesupport {

// A 0-based column as its letters: 0 is "A", 26 is "AA".
inline std::wstring Column(int c) {
  std::wstring s;
  for (++c; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<wchar_t>(L'A' + (c - 1) % 26));
  return s;
}
// 0-based row and column as a relative ("B3") or an absolute ("$B$3") address.
inline std::wstring Cell(int row, int col) { return Column(col) + std::to_wstring(row + 1); }
inline std::wstring Abs(int row, int col) { return L"$" + Column(col) + L"$" + std::to_wstring(row + 1); }
// A number as formula text that reads back to the same double.
inline std::wstring Number(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return std::wstring(buffer, buffer + std::char_traits<char>::length(buffer));
}

}  // namespace solvesupport
