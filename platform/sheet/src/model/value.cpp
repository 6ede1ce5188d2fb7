// Value semantics of the stand-in spreadsheet: error texts, text<->number coercion and the
// comparison order used by operators and lookups.
#include "sheet/value.h"

#include "sheet/locale_data.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

namespace sheet {

namespace {

// Converts cell values between numbers, text, booleans and error codes, and compares them. The
// coercions switch on the type of a Value and either fill the output and return true, or set an
// error code and return false; text is read by ParseNumberText and numbers are written by
// NumberToText. In these conversions an array stands for its first item. One table serves the
// error names in both directions. UpperCase and CompareTextNoCase must keep folding alike, because
// the workbook builds hash keys with the one and scans lists with the other.
struct ErrorName { ErrorCode code; std::wstring_view text; };
constexpr ErrorName kErrorNames[] = {
    {ErrorCode::Null, L"#NULL!"}, {ErrorCode::Div0, L"#DIV/0!"}, {ErrorCode::Value, L"#VALUE!"},
    {ErrorCode::Ref, L"#REF!"},   {ErrorCode::Name, L"#NAME?"},  {ErrorCode::Num, L"#NUM!"},
    {ErrorCode::NA, L"#N/A"},
};

// 0xA0 is the no-break space, so a number padded with it still parses.
bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == 0xA0; }

}  // namespace

std::wstring_view ErrorText(ErrorCode code) {
  for (const auto& e : kErrorNames)
    if (e.code == code) return e.text;
  return {};
}

// Case does not count, so "#n/a" gives NA, but the text must match in full: with a blank around it
// the result is nullopt.
std::optional<ErrorCode> ErrorFromText(std::wstring_view text) {
  for (const auto& e : kErrorNames)
    if (CompareTextNoCase(e.text, text) == 0) return e.code;
  return std::nullopt;
}

bool IsErrorCode(int32_t code) {
  for (const auto& e : kErrorNames)
    if (int32_t(e.code) == code) return true;
  return false;
}

Value Value::Arr(std::shared_ptr<const ValueArray> a) {
  Value r;
  r.type_ = Type::Array;
  r.array_ = std::move(a);
  return r;
}

// Makes an array of r by c that stores only its leading part; the last stored row and column stand
// for the ones after them. The items start out blank, for the caller to fill.
std::shared_ptr<ValueArray> ValueArray::WithTail(int32_t r, int32_t c, int32_t tailRow, int32_t tailCol) {
  auto a = std::make_shared<ValueArray>();
  a->rows = r;
  a->cols = c;
  // A tail on the last row or column would have nothing left to repeat, so it is dropped: with r =
  // 5, tailRow 3 is kept and tailRow 4 becomes kNoTail.
  a->tailRow = tailRow < r - 1 ? tailRow : kNoTail;
  a->tailCol = tailCol < c - 1 ? tailCol : kNoTail;
  a->items.resize(size_t(a->StoredRows()) * size_t(a->StoredCols()));
  return a;
}

// Writes a tailed array out in full. Null, an array without a tail and one with no items come back
// as the same pointer, so the result may be shared with the caller's array.
std::shared_ptr<const ValueArray> ValueArray::Full(std::shared_ptr<const ValueArray> a) {
  if (!a || !a->HasTail() || a->items.empty()) return a;
  auto full = std::make_shared<ValueArray>(a->rows, a->cols);
  const size_t cols = size_t(a->cols), stored = size_t(a->StoredCols());
  // Each stored row widened to the full width, then the tail row copied down.
  for (int32_t r = 0; r < a->StoredRows(); ++r) {
    const auto from = a->items.begin() + std::ptrdiff_t(size_t(r) * stored);
    const auto to = full->items.begin() + std::ptrdiff_t(size_t(r) * cols);
    std::copy(from, from + std::ptrdiff_t(stored), to);
    std::fill(to + std::ptrdiff_t(stored), to + std::ptrdiff_t(cols), *(from + std::ptrdiff_t(stored - 1)));
  }
  // Say 4 rows by 3 columns with 2 by 2 stored: the loop above has filled items 0 to 5, `last` is
  // 3, and the row there is copied to 6 and 9.
  const size_t last = size_t(a->StoredRows() - 1) * cols;
  for (size_t at = last + cols; at < full->items.size(); at += cols)
    std::copy(full->items.begin() + std::ptrdiff_t(last), full->items.begin() + std::ptrdiff_t(last + cols),
              full->items.begin() + std::ptrdiff_t(at));
  return full;
}

// Strict equality, without the coercion of CompareValues: a blank differs from 0, and text differs
// by case.
bool operator==(const Value& a, const Value& b) {
  if (a.type_ != b.type_) return false;
  switch (a.type_) {
    case Value::Type::Blank: return true;
    case Value::Type::Number:
    case Value::Type::Boolean:
    case Value::Type::Error: return a.num_ == b.num_;
    case Value::Type::Text: return a.text_ == b.text_;
    case Value::Type::Array:
      if (a.array_->rows != b.array_->rows || a.array_->cols != b.array_->cols) return false;
      // Runs over the full size and not over the stored items, since two equal arrays may differ
      // in how much of them is stored.
      for (int32_t r = 0; r < a.array_->rows; ++r)
        for (int32_t c = 0; c < a.array_->cols; ++c)
          if (!(a.array_->at(r, c) == b.array_->at(r, c))) return false;
      return true;
  }
  return false;
}

// Folds character by character, so two texts give the same key exactly when CompareTextNoCase
// calls them equal.
std::wstring UpperCase(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out) c = FoldCase(c);
  return out;
}

// The first pair of folded characters that differs decides, by character code. If one text is the
// start of the other, the shorter sorts first: "ab" before "ABC".
int CompareTextNoCase(std::wstring_view a, std::wstring_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    wchar_t x = FoldCase(a[i]), y = FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Reads blanks, parentheses, percent, sign, "$", digits and exponent in that fixed order, so "-$5"
// is a number and "$-5" is not. Whatever is left over at the end makes the whole text no number.
std::optional<double> ParseNumberText(std::wstring_view t, wchar_t decimal, wchar_t thousands) {
  size_t b = 0, e = t.size();
  while (b < e && IsSpace(t[b])) ++b;
  while (e > b && IsSpace(t[e - 1])) --e;
  t = t.substr(b, e - b);
  if (t.empty()) return std::nullopt;
  bool negative = false, paren = false, percent = false;
  size_t i = 0;
  // Parentheses mean a negative amount and come off before the percent sign: "(50%)" gives -0.5,
  // while "(50)%" is refused.
  if (t[i] == L'(' && t.back() == L')') { paren = true; t = t.substr(1, t.size() - 2); }
  if (!t.empty() && t.back() == L'%') { percent = true; t.remove_suffix(1); }
  if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) { negative = t[i] == L'-'; ++i; }
  if (i < t.size() && t[i] == L'$') ++i;
  std::string digits;  // rebuilt in the "C" form for strtod
  size_t intDigits = 0, groupRun = 0;
  bool grouped = false, sawDigit = false;
  for (; i < t.size(); ++i) {
    wchar_t c = t[i];
    if (c >= L'0' && c <= L'9') { digits += char(c); ++intDigits; ++groupRun; sawDigit = true; continue; }
    if (c == thousands && thousands != decimal) {
      // The first group may have one to three digits and the later ones exactly three. "12,345"
      // passes; "1234,567" fails here, and "1,23" fails at the check after the loop, which sees
      // the last group.
      if (!sawDigit || (grouped && groupRun != 3) || (!grouped && groupRun > 3)) return std::nullopt;
      grouped = true; groupRun = 0; continue;
    }
    break;
  }
  if (grouped && groupRun != 3) return std::nullopt;
  if (i < t.size() && t[i] == decimal) {
    digits += '.';
    ++i;
    for (; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i) { digits += char(t[i]); sawDigit = true; }
  }
  if (!sawDigit) return std::nullopt;
  if (i < t.size() && (t[i] == L'e' || t[i] == L'E')) {
    digits += 'e';
    ++i;
    if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) digits += char(t[i++]);
    bool expDigit = false;
    for (; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i) { digits += char(t[i]); expDigit = true; }
    if (!expDigit) return std::nullopt;
  }
  // A trailing percent may also sit after blanks.
  while (i < t.size() && IsSpace(t[i])) ++i;
  if (i != t.size()) return std::nullopt;
  double v = std::strtod(digits.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  if (percent) v /= 100;
  // A minus sign or parentheses negate, but both together, as in "(-5)", are refused.
  if (negative != paren) v = -v;
  else if (negative && paren) return std::nullopt;
  return v;
}

std::wstring NumberToText(double value, wchar_t decimal) {
  if (!std::isfinite(value)) return L"#NUM!";
  if (value == 0) return L"0";
  char buf[64];
  double mag = std::fabs(value);
  int exp10 = int(std::floor(std::log10(mag)));
  // From 1E+15 up, and below about 1E-9, the number is written with an exponent. 1e15 prints as
  // "1.00000000000000E+15" and is trimmed to "1E+15".
  if (exp10 >= 15 || exp10 < -9) {
    std::snprintf(buf, sizeof buf, "%.14E", value);
    // mantissa trimmed of trailing zeros; exponent with at least two digits.
    std::string s(buf);
    size_t epos = s.find('E');
    std::string mant = s.substr(0, epos), ex = s.substr(epos + 1);
    if (mant.find('.') != std::string::npos) {
      while (mant.back() == '0') mant.pop_back();
      if (mant.back() == '.') mant.pop_back();
    }
    char sign = ex[0];
    std::string ed = ex.substr(1);
    while (ed.size() > 2 && ed[0] == '0') ed.erase(0, 1);
    std::string out = mant + "E" + sign + ed;
    std::wstring w(out.begin(), out.end());
    for (auto& c : w) if (c == L'.') c = decimal;
    return w;
  }
  // For 1234.5 the exponent is 3, which leaves 11 decimals: 4 digits before the point and 11 after
  // it make 15.
  int decimals = 14 - exp10;
  if (decimals < 0) decimals = 0;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string s(buf);
  // Zeros are trimmed only behind a point. 100000000000000 is printed with no decimals and would
  // otherwise shrink to "1".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  std::wstring w(s.begin(), s.end());
  for (auto& c : w) if (c == L'.') c = decimal;
  return w;
}

// On failure `out` keeps its old value and `err` holds the reason; on success `err` is left alone.
// An error value passes on its own code, and text that is no number gives Value.
bool CoerceToNumber(const Value& v, double& out, ErrorCode& err) {
  switch (v.type()) {
    case Value::Type::Blank: out = 0; return true;
    case Value::Type::Number: out = v.number(); return true;
    case Value::Type::Boolean: out = v.boolean() ? 1 : 0; return true;
    case Value::Type::Error: err = v.error(); return false;
    case Value::Type::Text:
      if (auto d = ParseNumberText(v.text())) { out = *d; return true; }
      err = ErrorCode::Value;
      return false;
    case Value::Type::Array:
      if (v.array().items.empty()) { err = ErrorCode::Value; return false; }
      return CoerceToNumber(v.array().items[0], out, err);
  }
  err = ErrorCode::Value;
  return false;
}

bool CoerceToText(const Value& v, std::wstring& out, ErrorCode& err) {
  switch (v.type()) {
    case Value::Type::Blank: out.clear(); return true;
    case Value::Type::Number: out = NumberToText(v.number()); return true;
    case Value::Type::Boolean: out = v.boolean() ? L"TRUE" : L"FALSE"; return true;
    case Value::Type::Error: err = v.error(); return false;
    case Value::Type::Text: out = v.text(); return true;
    case Value::Type::Array:
      if (v.array().items.empty()) { err = ErrorCode::Value; return false; }
      return CoerceToText(v.array().items[0], out, err);
  }
  err = ErrorCode::Value;
  return false;
}

bool CoerceToBoolean(const Value& v, bool& out, ErrorCode& err) {
  switch (v.type()) {
    case Value::Type::Blank: out = false; return true;
    case Value::Type::Number:
    // A boolean keeps its state in the same numeric field as a number, so one test serves both.
    case Value::Type::Boolean: out = v.number() != 0; return true;
    case Value::Type::Error: err = v.error(); return false;
    case Value::Type::Text:
      // Only the two words count, in any case. Text such as "1" is not read as a number first and
      // gives Value.
      if (CompareTextNoCase(v.text(), L"TRUE") == 0) { out = true; return true; }
      if (CompareTextNoCase(v.text(), L"FALSE") == 0) { out = false; return true; }
      err = ErrorCode::Value;
      return false;
    case Value::Type::Array:
      if (v.array().items.empty()) { err = ErrorCode::Value; return false; }
      return CoerceToBoolean(v.array().items[0], out, err);
  }
  err = ErrorCode::Value;
  return false;
}

// Unlike CoerceToText this cannot fail: an error turns into its name, such as "#REF!", and an
// array without items into empty text.
std::wstring ValueToText(const Value& v) {
  switch (v.type()) {
    case Value::Type::Blank: return {};
    case Value::Type::Number: return NumberToText(v.number());
    case Value::Type::Boolean: return v.boolean() ? L"TRUE" : L"FALSE";
    case Value::Type::Error: return std::wstring(ErrorText(v.error()));
    case Value::Type::Text: return v.text();
    case Value::Type::Array: return v.array().items.empty() ? std::wstring() : ValueToText(v.array().items[0]);
  }
  return {};
}

namespace {
// Ranks for values of unlike type: numbers before text, text before booleans, the rest last.
int TypeOrder(Value::Type t) {
  switch (t) {
    case Value::Type::Number: return 0;
    case Value::Type::Text: return 1;
    case Value::Type::Boolean: return 2;
    default: return 3;
  }
}
}  // namespace

// A blank first takes the type of the other side, so it equals 0, FALSE and empty text alike.
// After that unlike types are settled by rank without a look at the content: 100 sorts before "1",
// and "1" before FALSE.
int CompareValues(const Value& a, const Value& b) {
  Value::Type ta = a.type(), tb = b.type();
  if (ta == Value::Type::Blank && tb == Value::Type::Blank) return 0;
  if (ta == Value::Type::Blank) ta = tb == Value::Type::Text ? Value::Type::Text : tb;
  if (tb == Value::Type::Blank) tb = ta;
  int ra = TypeOrder(ta), rb = TypeOrder(tb);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ta == Value::Type::Text) {
    std::wstring_view x = a.IsBlank() ? std::wstring_view() : std::wstring_view(a.text());
    std::wstring_view y = b.IsBlank() ? std::wstring_view() : std::wstring_view(b.text());
    return CompareTextNoCase(x, y);
  }
  double x = a.IsBlank() ? 0 : a.number(), y = b.IsBlank() ? 0 : b.number();
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace sheet
