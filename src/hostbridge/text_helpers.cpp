// The free helpers of text_helpers.h.
#include "hostbridge/text_helpers.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <string>
#include <vector>

namespace {

// The platform's "%s" means a wide text; the C library's wide printf wants "%ls" for that.
std::wstring TranslateFormat(const wchar_t* format) {
  std::wstring out;
  for (const wchar_t* p = format; *p; ++p) {
    out += *p;
    if (*p != L'%') continue;
    ++p;
    if (!*p) break;
    if (*p == L'%') {
      out += *p;
      continue;
    }
    // Set once a length modifier is seen; such a format already states its width and gets no extra
    // "l".
    bool sized = false;
    while (*p && std::wcschr(L"-+ #0123456789.*hlLqjzt", *p)) {
      if (std::wcschr(L"hlLqjzt", *p)) sized = true;
      out += *p++;
    }
    if (!*p) break;
    // "%-5s" becomes "%-5ls", while "%hs" stays as it is and still takes a narrow text.
    if ((*p == L's' || *p == L'c') && !sized) out += L'l';
    if (*p == L'S') {
      out += L"s";  // the other width: a narrow text
      continue;
    }
    out += *p;
  }
  return out;
}

// x toward zero into Int; false (nothing written) when it does not fit or is not a number.
template <class Int>
bool TruncToInt(double x, Int& out) {
  if (!std::isfinite(x)) return false;
  const double t = std::trunc(x);
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  // The first value above the range, built so that it is exact as a double: for int16_t 16384 * 2
  // = 32768. The maximum of int64_t has no exact double and would round up to 2^63, letting 2^63
  // itself pass a "<=" test.
  constexpr double hiExclusive = static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
  if (t < lo || t >= hiExclusive) return false;
  out = static_cast<Int>(t);
  return true;
}

// Element count over all dimensions; false for a malformed array.
bool TotalCount(SAFEARRAY* array, size_t& total) {
  total = 1;
  const UINT dims = SafeArrayGetDim(array);
  for (UINT d = 1; d <= dims; ++d) {
    LONG lo = 0, hi = 0;
    if (FAILED(SafeArrayGetLBound(array, d, &lo)) || FAILED(SafeArrayGetUBound(array, d, &hi))) return false;
    // Bounds 1..3 and 0..1 give 3 * 2 = 6; one empty dimension makes the total 0. The subtraction
    // is done in 64 bits so that extreme bounds cannot overflow.
    total *= hi >= lo ? static_cast<size_t>(static_cast<long long>(hi) - lo + 1) : 0;
  }
  return true;
}

// A VARIANT view of element i of an accessed array of element type `vt`.
VARIANT ElementView(void* data, UINT size, VARTYPE vt, size_t i) {
  VARIANT v;
  VariantInit(&v);
  // The elements lie in one run whatever the number of dimensions, so a flat index reaches them
  // all.
  auto* p = static_cast<BYTE*>(data) + i * size;
  if (vt == VT_VARIANT) {
    // A bitwise copy that borrows strings and pointers from the array: clearing it without writing
    // it back would leave the array with freed ones.
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  v.vt = vt;
  std::memcpy(&v.llVal, p, size <= sizeof v.llVal ? size : sizeof v.llVal);
  return v;
}

// Applies `f` to every element of the array as a VARIANT view (written back for non-VARIANT arrays).
template <class F>
HRESULT ForEachElement(SAFEARRAY* array, F f) {
  VARTYPE vt = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(array, &vt))) return E_INVALIDARG;
  size_t total = 0;
  if (!TotalCount(array, total)) return E_INVALIDARG;
  void* data = nullptr;
  HRESULT hr = SafeArrayAccessData(array, &data);
  if (FAILED(hr)) return hr;
  const UINT size = SafeArrayGetElemsize(array);
  // Stops at the first failure; the elements already handled keep their new values.
  for (size_t i = 0; i < total && SUCCEEDED(hr); ++i) {
    VARIANT v = ElementView(data, size, vt, i);
    hr = f(v);
    auto* p = static_cast<BYTE*>(data) + i * size;
    // Since f worked on a copy, the whole VARIANT goes back: its type may have changed and its old
    // string may be freed.
    if (vt == VT_VARIANT) std::memcpy(p, &v, sizeof v);
    else std::memcpy(p, &v.llVal, size <= sizeof v.llVal ? size : sizeof v.llVal);
  }
  SafeArrayUnaccessData(array);
  return hr;
}

}  // namespace

int FormatString(wchar_t* buffer, size_t size, const wchar_t* format, ...) {
  if (!buffer || size == 0) return -1;
  buffer[0] = 0;
  if (!format) return 0;
  const std::wstring translated = TranslateFormat(format);
  va_list list;
  va_start(list, format);
  // Unlike the narrow snprintf, vswprintf returns a negative value when the text does not fit, so
  // a too small buffer ends as -1.
  const int n = std::vswprintf(buffer, size, translated.c_str(), list);
  va_end(list);
  buffer[size - 1] = 0;
  if (n < 0) return -1;
  return n;
}

void DetachVariant(VARIANT* source, VARIANT* out) {
  if (!source || !out) return;
  // Moves the contents without touching reference counts. Whatever out held is overwritten, not
  // freed, so it must own nothing on entry.
  std::memcpy(out, source, sizeof *out);
  source->vt = VT_EMPTY;
}

int HasVariantValue(const VARIANT& value) {
  // The mask drops VT_ARRAY and VT_BYREF, so an array is judged by its element type: one of
  // VT_VARIANT counts as a value even if its elements are empty.
  const VARTYPE base = value.vt & VT_TYPEMASK;
  return (base == VT_EMPTY || base == VT_NULL || base == VT_ERROR) ? 0 : 1;
}

HRESULT AddToVariant(VARIANT* value, double x) {
  if (!value) return E_POINTER;
  if (value->vt & VT_ARRAY) {
    if (value->vt & VT_BYREF) return E_INVALIDARG;
    // Each element goes through the same function, so arrays nested in a VARIANT array are handled
    // too.
    return ForEachElement(value->parray, [x](VARIANT& e) { return AddToVariant(&e, x); });
  }
  switch (value->vt) {
    case VT_I2: {
      int16_t d = 0;
      if (!TruncToInt(x, d)) return DISP_E_OVERFLOW;
      value->iVal = static_cast<int16_t>(static_cast<uint16_t>(value->iVal) + static_cast<uint16_t>(d));
      return S_OK;
    }
    case VT_I4: {
      int32_t d = 0;
      if (!TruncToInt(x, d)) return DISP_E_OVERFLOW;
      // Unsigned arithmetic because signed overflow is undefined: 2147483647 plus 1 wraps to
      // -2147483648. DISP_E_OVERFLOW reports only an x that does not fit, not a sum that wraps.
      value->lVal = static_cast<int32_t>(static_cast<uint32_t>(value->lVal) + static_cast<uint32_t>(d));
      return S_OK;
    }
    case VT_UI1: {
      uint8_t d = 0;
      if (!TruncToInt(x, d)) return DISP_E_OVERFLOW;
      // The sum wraps too: 250 plus 10 gives 4. An x of -1 or less is refused, as the type has no
      // negative values.
      value->bVal = static_cast<uint8_t>(value->bVal + d);
      return S_OK;
    }
    case VT_I8: {
      int64_t d = 0;
      if (!TruncToInt(x, d)) return DISP_E_OVERFLOW;
      value->llVal = static_cast<int64_t>(static_cast<uint64_t>(value->llVal) + static_cast<uint64_t>(d));
      return S_OK;
    }
    case VT_R4: value->fltVal += static_cast<float>(x); return S_OK;
    case VT_R8: value->dblVal += x; return S_OK;
    // The string must be freed before the type is overwritten below, after which nothing would
    // know of it.
    case VT_BSTR: SysFreeString(value->bstrVal); break;
    default: VariantClear(value); break;
  }
  value->vt = VT_R8;
  value->dblVal = x;
  return S_OK;
}

bool VariantEquals(const VARIANT& a, const VARIANT& b) {
  // No conversion is tried: VT_I4 1 and VT_R8 1.0 are different.
  if (a.vt != b.vt) return false;
  if (a.vt & VT_ARRAY) {
    if (a.vt & VT_BYREF) return false;
    SAFEARRAY* sa = a.parray;
    SAFEARRAY* sb = b.parray;
    // Two null arrays are equal; a null one never equals a real one.
    if (!sa || !sb) return sa == sb;
    if (SafeArrayGetDim(sa) != SafeArrayGetDim(sb)) return false;
    size_t na = 0, nb = 0;
    if (!TotalCount(sa, na) || !TotalCount(sb, nb) || na != nb) return false;
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(sa, &vt))) return false;
    void* da = nullptr;
    void* db = nullptr;
    if (FAILED(SafeArrayAccessData(sa, &da))) return false;
    if (FAILED(SafeArrayAccessData(sb, &db))) {
      // The first array is already locked and must be unlocked on this way out as well.
      SafeArrayUnaccessData(sa);
      return false;
    }
    const UINT size = SafeArrayGetElemsize(sa);
    bool equal = true;
    for (size_t i = 0; i < na && equal; ++i)
      equal = VariantEquals(ElementView(da, size, vt, i), ElementView(db, size, vt, i));
    SafeArrayUnaccessData(sb);
    SafeArrayUnaccessData(sa);
    return equal;
  }
  switch (a.vt) {
    case VT_I1:
    case VT_UI1: return a.bVal == b.bVal;
    case VT_I2:
    case VT_UI2: return a.iVal == b.iVal;
    // Any nonzero value counts as true, so -1 and 1 are equal.
    case VT_BOOL: return (a.boolVal != 0) == (b.boolVal != 0);
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR: return a.lVal == b.lVal;
    case VT_I8:
    case VT_UI8: return a.llVal == b.llVal;
    case VT_CY: return a.cyVal.int64 == b.cyVal.int64;
    case VT_R4: return a.fltVal == b.fltVal;
    case VT_R8: return a.dblVal == b.dblVal;
    case VT_DATE: return a.date == b.date;
    case VT_BSTR: {
      // COM treats a null BSTR as the empty text, and so does this comparison.
      const wchar_t* x = a.bstrVal ? a.bstrVal : L"";
      const wchar_t* y = b.bstrVal ? b.bstrVal : L"";
      return std::wcscmp(x, y) == 0;
    }
    default: return true;
  }
}

bool FileExists(const wchar_t* path) {
  if (!path || !*path) return false;
  WIN32_FIND_DATAW data{};
  // Looks up the directory entry without opening it, so a file another program holds exclusively
  // is still found; a folder's name is found as well.
  HANDLE h = FindFirstFileW(path, &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

void AssignBstr(CString& target, BSTR source) {
  if (!source) {
    target.Empty();
    return;
  }
  // The length comes from the BSTR itself, not from a search for the terminator.
  target.SetString(source, static_cast<int>(SysStringLen(source)));
}

CString WidenString(const char* text) {
  if (!text || !*text) return CString();
  const int bytes = static_cast<int>(std::strlen(text));
  // The first call only measures. With an explicit byte count the result excludes the terminator,
  // so out gets exactly the text's length.
  const int units = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
  if (units <= 0) return CString();
  std::wstring out(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, bytes, out.data(), units);
  return CString(std::wstring_view(out));
}

CStringA NarrowString(const wchar_t* text) {
  if (!text || !*text) return CStringA();
  const int units = static_cast<int>(std::wcslen(text));
  // Measured first, as in WidenString. Characters the ANSI code page lacks are replaced by its
  // default character or a similar one, so the way back may not restore them.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return CStringA();
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, units, out.data(), bytes, nullptr, nullptr);
  return CStringA(std::string_view(out));
}

double ParseLocalNumber(const wchar_t* text, wchar_t decimalSeparator, size_t* consumed) {
  // Set at once, so that every return without a number reports 0 characters read; that tells a
  // failure from a real 0.
  if (consumed) *consumed = 0;
  if (!text) return 0;
  const wchar_t* p = text;
  while (*p && std::iswspace(static_cast<wint_t>(*p))) ++p;
  // The number is rebuilt with "." as its point: with a comma as separator, "1,5e3" becomes
  // "1.5e3", which gives 1500 and 5 characters read.
  std::string ascii;
  const wchar_t* q = p;
  if (*q == L'+' || *q == L'-') ascii += static_cast<char>(*q++);
  size_t digits = 0;
  while (*q >= L'0' && *q <= L'9') ascii += static_cast<char>(*q++), ++digits;
  if (*q == decimalSeparator) {
    const wchar_t* r = q + 1;
    std::string frac;
    while (*r >= L'0' && *r <= L'9') frac += static_cast<char>(*r++);
    // The separator needs a digit on at least one side: "5," and ",5" are numbers, a lone "," is
    // not.
    if (digits || !frac.empty()) {
      ascii += '.';
      ascii += frac;
      digits += frac.size();
      q = r;
    }
  }
  if (!digits) return 0;
  if (*q == L'e' || *q == L'E') {
    const wchar_t* r = q + 1;
    std::string exp = "e";
    if (*r == L'+' || *r == L'-') exp += static_cast<char>(*r++);
    // An "e" belongs to the number only when digits follow, so "2e+" reads as 2 and stops before
    // the "e".
    if (*r >= L'0' && *r <= L'9') {
      while (*r >= L'0' && *r <= L'9') exp += static_cast<char>(*r++);
      ascii += exp;
      q = r;
    }
  }
  // Counted from the start of text, leading blanks included: " 12x" gives 3.
  if (consumed) *consumed = static_cast<size_t>(q - text);
  return std::strtod(ascii.c_str(), nullptr);  // the C library stays in the "C" locale: '.' is the point
}

wchar_t UserDecimalSeparator() {
  wchar_t buffer[8] = {};
  // The call returns 0 on failure, which leads to the "." below. Only the first character of the
  // separator is used.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) > 0 && buffer[0]) return buffer[0];
  return L'.';
}
