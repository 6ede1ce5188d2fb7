#include "interp/values/value_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/kind_family.h"
#include "interp/values/operand_rules.h"

namespace interp {

namespace {

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

void TrimFraction(std::string& s) {
  if (s.find('.') == std::string::npos) return;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
}

}  // namespace

std::wstring GeneralNumberText(double x) {
  if (!std::isfinite(x)) return L"#NUM!";
  if (x == 0.0) return L"0";
  // Rounded to 15 significant digits first, so that the form follows the rounded exponent.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.14E", x);
  std::string s(buf);
  const size_t e = s.find('E');
  const int exponent = std::atoi(s.c_str() + e + 1);
  if (exponent >= 15 || exponent < -9) {
    std::string mantissa = s.substr(0, e);
    TrimFraction(mantissa);
    std::string digits = std::to_string(std::abs(exponent));
    if (digits.size() < 2) digits.insert(0, "0");
    return Widen(mantissa + "E" + (exponent < 0 ? "-" : "+") + digits);
  }
  std::snprintf(buf, sizeof buf, "%.*f", 14 - exponent, x);
  s = buf;
  TrimFraction(s);
  if (s == "-0") s = "0";
  return Widen(s);
}

bool AppendValueText(const TypedValue& value, std::wstring& out) {
  switch (value.kind()) {
    case kKindEmpty:
    case kKindOmitted: return true;
    case kKindBoolean: out += value.real() != 0.0 ? L"TRUE" : L"FALSE"; return true;
    case kKindInteger:
    case kKindReal: out += GeneralNumberText(value.real()); return true;
    case kKindString: out += value.text(); return true;
    case kKindTextBlock:
    case kKindRange:
    case kKindError: return false;
    default:
      // A derivative value joins as the number it stands for: the text is the same on every road.
      // The interval and structure kinds join as the empty text.
      if (const auto v = DerivativeLeadingValue(value)) out += GeneralNumberText(*v);
      return true;
  }
}

const TypedValue& ValueToText(const TypedValue& value) {
  InterpreterContext* ctx = OperandContext(value);
  TypedValue& slot = ctx->Result();
  std::wstring text;
  try {
    AppendValueText(value, text);
  } catch (const std::exception&) {
    RecordError(ctx, kInterpNoMemory, {}, nullptr);
    text.clear();
  }
  return slot.SetString(text);
}

const TypedValue& ConcatValues(const TypedValue& x, const TypedValue& y) {
  InterpreterContext* ctx = OperandContext(x, y);
  TypedValue& slot = ctx->Result();
  const int32_t kx = x.kind(), ky = y.kind();
  if (TakeOperandError(x, y, false, slot)) return slot;
  // Text built from a variable depends on it, non-smoothly: the structure merge is the result, so
  // that whatever reads the text (a comparison, a criterion, LEN) carries the dependence on.
  bool unavailable = false;
  if (const KindFamily* structure = StructureFamily(x, y, slot, unavailable)) {
    structure->JoinStructure(x, y, slot);
    return slot;
  }
  if (unavailable) return slot;
  if (kx == kKindTrialVector || ky == kKindTrialVector) {
    RecordError(ctx, kInterpTypeMismatch, {}, ctx->currentCell);
    return slot.SetError(kSheetErrorValue);
  }
  if (!(kx > kKindAffineForm && ky > kKindAffineForm) && OnTransitionSheet(ctx)) return slot.SetError(kSheetErrorValue);
  // The length is checked before the two texts are joined.
  std::wstring left, right;
  try {
    if (!AppendValueText(x, left) || !AppendValueText(y, right)) return slot.SetError(kSheetErrorValue);
    if (left.size() + right.size() > kMaxTextLength) return slot.SetError(kSheetErrorValue);
    left += right;
  } catch (const std::exception&) {
    RecordError(ctx, kInterpNoMemory, {}, nullptr);
    return slot.SetError(kSheetErrorValue);
  }
  return slot.SetString(left);
}

}  // namespace interp
