// Criteria matching. A criterion is read once per test; the conditional functions call it per cell.
#include "interp/functions/core/criteria.h"

#include <cwchar>
#include <string>

#include "interp/values/comparison.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "interp/values/kind_family.h"

namespace interp {

namespace {

// The one-letter views point at the two parameters, so they hold only during the call. Equal
// characters skip the slower text comparison.
bool SameLetter(wchar_t a, wchar_t b) {
  return a == b || CompareTextNoCase(std::wstring_view(&a, 1), std::wstring_view(&b, 1)) == 0;
}

// Wildcard match of the whole text by the whole pattern, iteratively with one backtrack point.
bool WildcardCovers(std::wstring_view text, std::wstring_view pattern) {
  // starP is the last "*" met, npos while there is none, and starT the text position where its run
  // ends. Text "abcbd" with pattern "a*bd": the star first covers nothing, "b" matches, "c" fails
  // against "d"; the star then takes "b", then "c", and "bd" matches the rest.
  size_t t = 0, p = 0, starP = std::wstring_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      starP = p++;
      starT = t;
      continue;
    }
    if (p < pattern.size()) {
      wchar_t want = pattern[p];
      size_t step = 1;
      // A "~" that ends the pattern has nothing to escape and stands for itself.
      const bool literal = want == L'~' && p + 1 < pattern.size();
      if (literal) {
        want = pattern[p + 1];
        step = 2;
      }
      if ((!literal && want == L'?') || SameLetter(want, text[t])) {
        p += step;
        ++t;
        continue;
      }
    }
    if (starP == std::wstring_view::npos) return false;
    p = starP + 1;
    t = ++starT;
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  // Text used up is not enough: pattern left over after trailing stars, as "abc" against "ab", is
  // no match.
  return p == pattern.size();
}

enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
enum class Want { Blank, Number, Boolean, Error, Text };

struct Parsed {
  Op op = Op::Eq;
  Want want = Want::Blank;
  double number = 0;
  std::wstring_view text;
};

// The whole text as a number: the context's reading of numbers when it has one, else the C
// library's.
bool ReadNumber(std::wstring_view text, InterpreterContext* context, double& out) {
  // With a converter its answer is final; the C library is not tried after a refusal.
  if (context && context->textConverter) {
    TypedValue number(context);
    if (context->textConverter->CoerceText(kCoerceNumber, text, number, nullptr) && IsScalarKind(number.kind())) {
      out = number.real();
      return true;
    }
    return false;
  }
  // wcstod needs a terminated string, which a view does not promise. The end check refuses a
  // partly read text such as "5x".
  const std::wstring s(text);
  wchar_t* end = nullptr;
  out = std::wcstod(s.c_str(), &end);
  return end != s.c_str() && *end == 0;
}

int32_t ErrorNumberOfText(std::wstring_view text) {
  for (int32_t n : {kSheetErrorNull, kSheetErrorDiv0, kSheetErrorValue, kSheetErrorRef, kSheetErrorName, kSheetErrorNum,
                    kSheetErrorNA})
    if (CompareTextNoCase(text, ErrorValueText(ErrorValueReal(n))) == 0) return n;
  return -1;
}

Parsed ParseCriterion(std::wstring_view t, InterpreterContext* context, double& errorReal) {
  Parsed c;
  // Two-character operators stand before their own first characters: otherwise "<=5" would be read
  // as "<" with the rest "=5".
  static constexpr struct {
    std::wstring_view prefix;
    Op op;
  } kOps[] = {{L"<=", Op::Le}, {L">=", Op::Ge}, {L"<>", Op::Ne}, {L"<", Op::Lt}, {L">", Op::Gt}, {L"=", Op::Eq}};
  for (const auto& o : kOps)
    if (t.starts_with(o.prefix)) {
      c.op = o.op;
      t.remove_prefix(o.prefix.size());
      break;
    }
  c.text = t;
  // Nothing after the operator asks about blanks: "=" wants an empty cell, "<>" a filled one.
  if (t.empty()) {
    c.want = Want::Blank;
  } else if (ReadNumber(t, context, c.number)) {
    c.want = Want::Number;
  } else if (CompareTextNoCase(t, L"TRUE") == 0 || CompareTextNoCase(t, L"FALSE") == 0) {
    c.want = Want::Boolean;
    c.number = CompareTextNoCase(t, L"TRUE") == 0 ? 1.0 : 0.0;
  } else if (const int32_t n = ErrorNumberOfText(t); n >= 0) {
    c.want = Want::Error;
    errorReal = ErrorValueReal(n);
  } else {
    c.want = Want::Text;
  }
  return c;
}

bool Compare(Op op, int order) {
  switch (op) {
    case Op::Eq:
      return order == 0;
    case Op::Ne:
      return order != 0;
    case Op::Lt:
      return order < 0;
    case Op::Le:
      return order <= 0;
    case Op::Gt:
      return order > 0;
    case Op::Ge:
      return order >= 0;
  }
  return false;
}

int Order(double a, double b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

// A text the pattern does not cover never gives 0, even when both are spelled alike: "a~?" against
// itself gives 1, because the escaped pattern wants "a?".
int MatchWildcard(std::wstring_view text, std::wstring_view pattern) {
  if (WildcardCovers(text, pattern)) return 0;
  const int order = CompareTextNoCase(text, pattern);
  return order < 0 ? -1 : 1;
}

bool MatchCriterion(const TypedValue& value, const TypedValue& criterion) {
  // The operator stays Eq unless a text criterion brings its own, so the number 5 as criterion
  // means "=5".
  Parsed c;
  double errorReal = 0;
  switch (criterion.kind()) {
    case kKindBoolean:
      c.want = Want::Boolean;
      c.number = criterion.real();
      break;
    case kKindInteger:
    case kKindReal:
      c.want = Want::Number;
      c.number = criterion.real();
      break;
    case kKindError:
      c.want = Want::Error;
      errorReal = criterion.real();
      break;
    case kKindEmpty:
    case kKindOmitted:
      c.want = Want::Blank;
      break;
    case kKindString:
      c = ParseCriterion(criterion.text(), criterion.context(), errorReal);
      break;
    default:
      // A derivative value is the number it stands for: the test decides as on the sheet.
      if (const auto number = DerivativeLeadingValue(criterion)) {
        c.want = Want::Number;
        c.number = *number;
        break;
      }
      return false;
  }
  const bool ne = c.op == Op::Ne;
  int32_t k = value.kind();
  double real = k == kKindString ? 0.0 : value.real();
  if (const auto number = DerivativeLeadingValue(value)) {
    k = kKindReal;
    real = *number;
  }
  // A cell of another kind than the criterion wants meets only "<>": the text "x" meets "<>5" but
  // neither "<5" nor ">5".
  switch (c.want) {
    case Want::Blank: {
      const bool empty = k == kKindEmpty || k == kKindOmitted || (k == kKindString && value.text().empty());
      return ne ? !empty : (c.op == Op::Eq && empty);
    }
    case Want::Number:
      if (k != kKindInteger && k != kKindReal) return ne;
      return Compare(c.op, Order(real, c.number));
    case Want::Boolean:
      if (k != kKindBoolean) return ne;
      return Compare(c.op, Order(real != 0 ? 1.0 : 0.0, c.number));
    case Want::Error:
      if (k != kKindError) return ne;
      // Errors have no order, only same or different. Without the guard the 1 for "different"
      // would let another error meet ">#N/A".
      return (c.op == Op::Eq || ne) && Compare(c.op, value.real() == errorReal ? 0 : 1);
    case Want::Text:
      if (k != kKindString) return ne;
      // Only equality reads wildcards; in an ordering such as "<b*" below, the star is a plain
      // character.
      if (c.op == Op::Eq || ne) return (MatchWildcard(value.text(), c.text) == 0) != ne;
      return Compare(c.op, CompareTextNoCase(value.text(), c.text));
  }
  return false;
}

}  // namespace interp
