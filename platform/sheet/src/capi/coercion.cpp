// Coercion rules of the marshaller, in one place.
#include "capi/coercion.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cwctype>

#include "sheet/capi/records.h"

namespace sheet::capi::detail {
namespace {

// Turns one XLOPER12 into a double, bool, text or number grid by switching on its base type. A
// usable value fills the first alternative of the variant, and anything else returns a Refusal.
// Mismatch builds the refusal for a wrong type or unreadable text, while PassOn carries an error
// argument's own code onward. The scalar conversions reduce an array to its first element and call
// themselves on it, whereas ToNumberGrid reads all of it.
Refusal Mismatch(std::string reason) { return Refusal{xlerrValue, std::move(reason), false}; }
Refusal PassOn(const XLOPER12& err) { return Refusal{err.val.err, "the argument is an error value", true}; }

std::wstring Trim(std::wstring_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::iswspace(static_cast<wint_t>(text[b]))) ++b;
  while (e > b && std::iswspace(static_cast<wint_t>(text[e - 1]))) --e;
  return std::wstring(text.substr(b, e - b));
}

// Maps only a to z, so the result does not depend on the locale.
std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return text;
}

// A numeric text in the "C" form ("1.5", "-2e3", "+4"); numbers in the user's locale are the
// spreadsheet's business before a value reaches a native function.
bool ParseNumber(std::wstring_view text, double& out) {
  std::wstring trimmed = Trim(text);
  std::string narrow;
  for (wchar_t c : trimmed) {
    // Refusing non-ASCII characters first makes the narrowing cast below lossless.
    if (c > 0x7F) return false;
    narrow.push_back(static_cast<char>(c));
  }
  std::string_view digits = narrow;
  // std::from_chars accepts no leading plus, so "+4" is parsed as "4".
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return false;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  // The end check refuses trailing characters, as in "1.5x", and isfinite refuses "inf" and "nan",
  // which from_chars would accept.
  return ec == std::errc() && end == digits.data() + digits.size() && std::isfinite(out);
}

// An array without elements comes back as itself, so the result can still be an xltypeMulti.
const XLOPER12& FirstElement(const XLOPER12& value) {
  const auto elements = Elements(value);
  return elements.empty() ? value : elements[0];
}

}  // namespace

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3". The longest result, with
// sign, point and a three-digit exponent, stays well inside the buffer.
std::wstring NumberToText(double number) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15G", number);
  std::wstring out;
  for (const char* p = buffer; *p != 0; ++p) out.push_back(static_cast<wchar_t>(*p));
  return out;
}

Coerced<double> ToNumber(const XLOPER12& value) {
  switch (BaseType(value.xltype)) {
    case xltypeNum:
      return value.val.num;
    case xltypeInt:
      return static_cast<double>(value.val.w);
    case xltypeBool:
      return value.val.xbool != 0 ? 1.0 : 0.0;
    case xltypeMissing:
    case xltypeNil:
      return 0.0;
    case xltypeErr:
      return PassOn(value);
    case xltypeStr: {
      double number = 0;
      if (ParseNumber(Text(value), number)) return number;
      return Mismatch("the text is not a number");
    }
    case xltypeMulti:
      // Stops here for an empty array, which FirstElement returns unchanged; recursing on it would
      // never end.
      if (BaseType(FirstElement(value).xltype) == xltypeMulti) break;
      return ToNumber(FirstElement(value));
    default:
      break;
  }
  return Mismatch("the value is not a number");
}

Coerced<bool> ToBoolean(const XLOPER12& value) {
  switch (BaseType(value.xltype)) {
    case xltypeBool:
      return value.val.xbool != 0;
    case xltypeNum:
      return value.val.num != 0;
    case xltypeInt:
      return value.val.w != 0;
    case xltypeMissing:
    case xltypeNil:
      return false;
    case xltypeErr:
      return PassOn(value);
    case xltypeStr: {
      // Trimming and upper-casing let " true " match, but a numeric text such as "1" is refused.
      const std::wstring text = Upper(Trim(Text(value)));
      if (text == L"TRUE") return true;
      if (text == L"FALSE") return false;
      return Mismatch("the text is not TRUE or FALSE");
    }
    case xltypeMulti:
      return ToBoolean(FirstElement(value));
    default:
      break;
  }
  return Mismatch("the value is not a boolean");
}

Coerced<std::wstring> ToText(const XLOPER12& value) {
  switch (BaseType(value.xltype)) {
    case xltypeStr:
      return std::wstring(Text(value));
    case xltypeNum:
      return NumberToText(value.val.num);
    case xltypeInt:
      // An int has at most ten digits, so the 15-digit format writes it exactly.
      return NumberToText(value.val.w);
    case xltypeBool:
      return std::wstring(value.val.xbool != 0 ? L"TRUE" : L"FALSE");
    case xltypeMissing:
    case xltypeNil:
      return std::wstring();
    case xltypeErr:
      return PassOn(value);
    case xltypeMulti:
      return ToText(FirstElement(value));
    default:
      break;
  }
  return Mismatch("the value is not a text");
}

// Stricter than ToNumber: booleans, texts and blanks are refused, both alone and as elements. The
// first unusable element ends the conversion and the partly filled grid is dropped.
Coerced<NumberGrid> ToNumberGrid(const XLOPER12& value) {
  NumberGrid grid;
  switch (BaseType(value.xltype)) {
    case xltypeMulti: {
      grid.rows = value.val.array.rows;
      grid.columns = value.val.array.columns;
      for (const XLOPER12& e : Elements(value)) {
        switch (BaseType(e.xltype)) {
          case xltypeNum:
            grid.values.push_back(e.val.num);
            break;
          case xltypeInt:
            grid.values.push_back(e.val.w);
            break;
          case xltypeErr:
            return PassOn(e);
          default:
            return Mismatch("an element of the array is not a number");
        }
      }
      return grid;
    }
    case xltypeErr:
      return PassOn(value);
    case xltypeNum:
    case xltypeInt:
      // A single number becomes a 1 by 1 grid, so callers need no separate scalar case.
      grid.rows = grid.columns = 1;
      grid.values.push_back(BaseType(value.xltype) == xltypeNum ? value.val.num : value.val.w);
      return grid;
    default:
      return Mismatch("the value is not an array of numbers");
  }
}

}  // namespace sheet::capi::detail
