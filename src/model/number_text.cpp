// Numbers typed by the user and numbers as formulas and macros write them (see number_text.h).
#include "model/number_text.h"

#include <charconv>

#include "hostbridge/text_helpers.h"
#include "modelformat/name_reads.h"

bool ReadLocalNumber(const CString& textGiven, double& value) {
  CString text(textGiven);
  text.Trim();
  if (text.IsEmpty()) return false;
  size_t consumed = 0;
  value = ParseLocalNumber(text.GetString(), NameDecimalSeparator(), &consumed);
  return consumed == static_cast<size_t>(text.GetLength());
}

std::wstring FormulaNumber(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::wstring(buffer, end) : std::wstring(L"0");
}
