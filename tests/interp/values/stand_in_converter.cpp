/*
 * Turns a text into a number for the tests, trying one reading after another. CoerceText first
 * settles the cases that give 0, then reads a number with the current separators, and only then
 * asks DateOf, which evaluates the text in a scratch cell. The order means a text that is a valid
 * number is never taken for a date. A failure leaves the output untouched.
 */
#include "stand_in_converter.h"

#include <cmath>
#include <string>

#include "sheet/value.h"

namespace interp_test {

StandInConverter::StandInConverter() { scratch_ = &app_.AddWorkbook(L"Convert").sheet(0); }

bool StandInConverter::DateOf(std::wstring_view text, double& serial) {
  // A text that is no number reaches the date reading of the spreadsheet's arithmetic.
  std::wstring quoted;
  // Quotes are doubled so that the text stays one string literal inside the formula.
  for (wchar_t c : text) {
    if (c == L'"') quoted += L'"';
    quoted += c;
  }
  if (!scratch_->SetFormula(0, 0, L"=\"" + quoted + L"\"*1").ok) return false;
  const sheet::Value v = scratch_->GetValue(0, 0);
  if (!v.IsNumber()) return false;
  serial = v.number();
  return true;
}

bool StandInConverter::CoerceText(int32_t mode, std::wstring_view text, interp::TypedValue& out,
                                  const interp::CellRef* cell) {
  if (mode == interp::kCoerceZero || (cell && IsTransitionEvalSheet(cell->book, cell->sheet))) {
    out.SetInteger(0);
    return true;
  }
  double x = 0;
  bool ok = false;
  if (mode == interp::kCoerceNumber || mode == interp::kCoerceNumberElseDate) {
    if (auto n = sheet::ParseNumberText(text, decimal, thousands)) {
      x = *n;
      ok = true;
    }
  }
  if (!ok && (mode == interp::kCoerceDate || mode == interp::kCoerceNumberElseDate)) ok = DateOf(text, x);
  if (!ok) return false;
  double whole = 0;
  // A whole result becomes an Integer, so "3" gives the Integer 3 and "2.5" a Real.
  if (std::modf(x, &whole) == 0.0) out.SetScalar(interp::kKindInteger, x);
  else out.SetReal(x);
  return true;
}

bool StandInConverter::IsTransitionEvalSheet(uint8_t book, uint8_t sheet) {
  return transition_.count({book, sheet}) != 0;
}

}  // namespace interp_test
